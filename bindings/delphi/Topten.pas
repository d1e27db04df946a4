{ The host library for Delphi and Free Pascal: the declarations of every
  call of topten_host.h, checked against the header and run by the project's
  tests. Add this unit to the game's project. On Windows, put the
  topten_host.dll of the game's width (x86 or x64) beside the game; on
  Linux, libtopten_host.so.1, found beside the game when it is linked with
  -k-rpath='$ORIGIN' (Free Pascal), or on the library path. }
unit Topten;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  ToptenDll = 'topten_host.dll';
{$ELSE}
  ToptenDll = 'libtopten_host.so.1';  { the library's SONAME }
{$ENDIF}

  { The numbers of topten_host.h, under its names. }
  TOPTEN_VERSION_MAJOR = 1;
  TOPTEN_VERSION_MINOR = 2;
  TOPTEN_VERSION_PATCH = 0;
  TOPTEN_RANKING_SLOTS = 10;
  TOPTEN_NAME_MAX = 235;
  TOPTEN_NAME_SIZE = 256;
  TOPTEN_SCORE_TEXT_SIZE = 32;
  TOPTEN_FAILURE_PATH_SIZE = 4096;
  TOPTEN_DEFAULT_TIME_LIMIT_MS = 10000;
  TOPTEN_SMALLEST_ENTRY_LIMIT_MS = 5000;

  { topten_status: what each call returns. }
  TOPTEN_OK = 0;
  TOPTEN_ERROR_ARGUMENT = 1;
  TOPTEN_ERROR_NAME = 2;
  TOPTEN_ERROR_FILE = 3;
  TOPTEN_ERROR_NOT_STARTED = 4;
  TOPTEN_ERROR_TIME_LIMIT = 5;
  TOPTEN_ERROR_NOT_ENTERED = 6;
  TOPTEN_ERROR_BUSY = 7;
  TOPTEN_ENTERED_PLACE_UNKNOWN = 8;
  TOPTEN_PENDING = 9;

  { topten_failure_subject: what TToptenFailure.subject names. }
  TOPTEN_SUBJECT_NONE = 0;
  TOPTEN_SUBJECT_EXCHANGE_FILE = 1;
  TOPTEN_SUBJECT_RANK_FILE = 2;
  TOPTEN_SUBJECT_LOCK_FILE = 3;
  TOPTEN_SUBJECT_PROGRAM = 4;
  TOPTEN_SUBJECT_NAME = 5;
  TOPTEN_SUBJECT_FOLDER = 6;
  TOPTEN_SUBJECT_TIME_LIMIT = 7;

type
  TToptenEntry = record
    place: Integer;
    name: array[0..255] of AnsiChar;
    score_text: array[0..31] of AnsiChar;
    score: Integer;
  end;
  PToptenEntry = ^TToptenEntry;  { points to the first of ten records }
  TToptenFailure = record
    status: Integer;
    system_error: Cardinal;
    subject: Integer;
    path: array[0..4095] of AnsiChar;
  end;

function topten_status_text(status: Integer): PAnsiChar; stdcall; external ToptenDll;
function topten_enter(program_, exchange_path, name: PAnsiChar; score: Integer; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_enter_timed(program_, exchange_path, name: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_read(exchange_path: PAnsiChar; entries: PToptenEntry): Integer; stdcall; external ToptenDll;
function topten_read_timed(exchange_path: PAnsiChar; time_limit_ms: Cardinal; entries: PToptenEntry): Integer; stdcall; external ToptenDll;
function topten_enter_start(program_, exchange_path, name: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out pending: Pointer): Integer; stdcall; external ToptenDll;
function topten_enter_poll(pending: Pointer; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_enter_poll_failure(pending: Pointer; out place: Integer; out failure: TToptenFailure): Integer; stdcall; external ToptenDll;
procedure topten_enter_cancel(pending: Pointer); stdcall; external ToptenDll;
function topten_check(program_, exchange_path: PAnsiChar): Integer; stdcall; external ToptenDll;
function topten_place_for(exchange_path: PAnsiChar; score: Integer; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_place_for_timed(exchange_path: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_clean_name(name, clean: PAnsiChar; clean_size: NativeUInt): Integer; stdcall; external ToptenDll;
function topten_name_from_utf8(utf8, name: PAnsiChar; name_size: NativeUInt; out changed: Integer): Integer; stdcall; external ToptenDll;
function topten_name_to_utf8(name, utf8: PAnsiChar; utf8_size: NativeUInt): Integer; stdcall; external ToptenDll;
function topten_path_beside_program(file_name, path: PAnsiChar; path_size: NativeUInt): Integer; stdcall; external ToptenDll;
procedure topten_last_failure(out failure: TToptenFailure); stdcall; external ToptenDll;
function topten_failure_message(var failure: TToptenFailure; message: PAnsiChar; message_size: NativeUInt): Integer; stdcall; external ToptenDll;
function topten_failure_detail(var failure: TToptenFailure; detail: PAnsiChar; detail_size: NativeUInt): Integer; stdcall; external ToptenDll;

{ Paths in UTF-8: PAnsiChar(UTF8String(path)); a path given back is UTF-8. }
function topten_enter_utf8(program_, exchange_path, name: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_check_utf8(program_, exchange_path: PAnsiChar): Integer; stdcall; external ToptenDll;
function topten_enter_start_utf8(program_, exchange_path, name: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out pending: Pointer): Integer; stdcall; external ToptenDll;
function topten_read_utf8(exchange_path: PAnsiChar; time_limit_ms: Cardinal; entries: PToptenEntry): Integer; stdcall; external ToptenDll;
function topten_place_for_utf8(exchange_path: PAnsiChar; score: Integer; time_limit_ms: Cardinal; out place: Integer): Integer; stdcall; external ToptenDll;
function topten_path_beside_program_utf8(file_name, path: PAnsiChar; path_size: NativeUInt): Integer; stdcall; external ToptenDll;
function topten_ranking_path_utf8(game_folder, file_name, path: PAnsiChar; path_size: NativeUInt): Integer; stdcall; external ToptenDll;
function topten_version: PAnsiChar; stdcall; external ToptenDll;

implementation

end.
