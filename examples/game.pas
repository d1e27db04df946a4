{ A complete game's use of topten, in Delphi or Free Pascal (Delphi mode), as
  small as it can be: the game is over, the player scored SCORE and typed
  NAME. It asks whether the score ranks before it takes the name, shows the
  name back when the ranking will show it otherwise, enters the result
  without ever blocking its frame loop, and shows the ten best. Every failure
  is shown in a sentence a player can read.

    game SCORE NAME

  The command line is taken in UTF-8 (from its UTF-16 form on Windows), the
  program topten(.exe) is found beside the game, and the ranking is kept in
  the player's own data folder. It uses the unit Topten (Topten.pas), which
  declares the host library's calls. }
program game;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$IFDEF MSWINDOWS}{$APPTYPE CONSOLE}{$ENDIF}

uses
  {$IFDEF MSWINDOWS}Windows,{$ENDIF} SysUtils, Topten;

const
{$IFDEF MSWINDOWS}
  ToptenProgram = 'topten.exe';
{$ELSE}
  ToptenProgram = 'topten';
{$ENDIF}
  { Paths in UTF-8: 3 bytes for each UTF-16 unit of the longest Windows
    path, and room for a deep folder natively. }
  PathSize = 4096;

type
  TArguments = array of UTF8String;
  TTable = array[0..TOPTEN_RANKING_SLOTS - 1] of TToptenEntry;

{$IFDEF MSWINDOWS}
  TWideArguments = array[0..65535] of PWideChar;
  PWideArguments = ^TWideArguments;

{ Shell32's, as Delphi's ShellAPI unit declares it. }
function CommandLineToArgvW(lpCmdLine: PWideChar; out pNumArgs: Integer): PWideArguments;
  stdcall; external 'shell32.dll';

{ Windows hands the command line over in UTF-16: every character the player
  typed, whatever the system's code page. }
function CommandLine: TArguments;
var
  wide: PWideArguments;
  count, i: Integer;
begin
  Result := nil;
  wide := CommandLineToArgvW(GetCommandLineW, count);
  if wide = nil then
    Exit;
  SetLength(Result, count);
  for i := 0 to count - 1 do
    Result[i] := UTF8Encode(UnicodeString(wide^[i]));
  LocalFree(HLOCAL(wide));
end;
{$ELSE}
{ Elsewhere the arguments are UTF-8 already: their bytes, as they are. }
function CommandLine: TArguments;
var
  i: Integer;
  bytes: RawByteString;
begin
  Result := nil;
  SetLength(Result, ParamCount + 1);
  for i := 0 to ParamCount do
  begin
    bytes := RawByteString(ParamStr(i));
    SetCodePage(bytes, CP_UTF8, False);
    Result[i] := bytes;
  end;
end;
{$ENDIF}

{ A text the library gives back in UTF-8, its bytes kept as they are. }
function Utf8(text: PAnsiChar): UTF8String;
var
  bytes: RawByteString;
begin
  bytes := text;
  SetCodePage(bytes, CP_UTF8, False);
  Result := bytes;
end;

procedure WaitAFrame;
begin
  Sleep(16);
end;

{ Tells the player what failed and why, from the library's record of the
  last failure. }
function Fail(const what: string): Integer;
var
  failure: TToptenFailure;
  message: array[0..3 * TOPTEN_FAILURE_PATH_SIZE + 1024 - 1] of AnsiChar;  { the longest sentence }
begin
  topten_last_failure(failure);
  if topten_failure_message(failure, @message[0], SizeOf(message)) = TOPTEN_OK then
    WriteLn(ErrOutput, what, ': ', Utf8(@message[0]))
  else
    WriteLn(ErrOutput, what, ': ', Utf8(topten_status_text(failure.status)));
  Result := 1;
end;

{ Asks a yes-or-no question; Enter, or no answer at all, means yes. }
function PlayerAgrees(const question: UTF8String): Boolean;
var
  answer: string;
begin
  Write(question, ' [Y/n] ');
  Flush(Output);
  if Eof(Input) then
  begin
    WriteLn;
    Exit(True);
  end;
  ReadLn(answer);
  Result := (answer = '') or ((answer[1] <> 'n') and (answer[1] <> 'N'));
end;

procedure ShowTable(const entries: TTable);
var
  i: Integer;
  shown: array[0..3 * TOPTEN_NAME_SIZE - 1] of AnsiChar;  { always enough for a stored name }
  name: UTF8String;
begin
  for i := 0 to TOPTEN_RANKING_SLOTS - 1 do
  begin
    shown[0] := #0;
    topten_name_to_utf8(@entries[i].name[0], @shown[0], SizeOf(shown));
    name := Utf8(@shown[0]);
    { The name in a column 24 bytes wide, as the C sample's printf pads it. }
    if Length(name) < 24 then
      name := name + UTF8String(StringOfChar(' ', 24 - Length(name)));
    WriteLn(Format('%2d', [entries[i].place]), '  ', name, ' ', Utf8(@entries[i].score_text[0]));
  end;
end;

{ The ranking as it stands; queries never wait: while another copy of the
  game enters a result, they are asked again next frame. }
function ReadTable(const ranking: UTF8String; out entries: TTable): Integer;
begin
  repeat
    Result := topten_read_utf8(PAnsiChar(ranking), 0, @entries[0]);
    if Result = TOPTEN_ERROR_BUSY then
      WaitAFrame;
  until Result <> TOPTEN_ERROR_BUSY;
end;

{ SCORE as C's strtol reads a whole number: blanks before it, a sign, at
  least one digit and nothing after, within the 32 bits a score holds. }
function ParseScore(const text: UTF8String; out score: Integer): Boolean;
var
  at, digits: Integer;
  negative: Boolean;
  value: Int64;
begin
  Result := False;
  at := 1;
  while (at <= Length(text)) and (text[at] in [' ', #9, #10, #11, #12, #13]) do
    Inc(at);
  negative := (at <= Length(text)) and (text[at] = '-');
  if (at <= Length(text)) and (text[at] in ['+', '-']) then
    Inc(at);
  value := 0;
  digits := 0;
  while (at <= Length(text)) and (text[at] in ['0'..'9']) do
  begin
    if value <= Int64(High(Integer)) + 1 then  { beyond, it is out of range whatever follows }
      value := value * 10 + (Ord(text[at]) - Ord('0'));
    Inc(digits);
    Inc(at);
  end;
  if (digits = 0) or (at <= Length(text)) then
    Exit;
  if negative then
    value := -value;
  if (value < Low(Integer)) or (value > High(Integer)) then
    Exit;
  score := Integer(value);
  Result := True;
end;

function Play(const arguments: TArguments): Integer;
var
  score, place, status, changed: Integer;
  ranking_path, program_path: array[0..PathSize - 1] of AnsiChar;
  ranking, program_: UTF8String;
  entries: TTable;
  name: array[0..TOPTEN_NAME_MAX] of AnsiChar;
  shown: array[0..3 * (TOPTEN_NAME_MAX + 1) - 1] of AnsiChar;
  pending: Pointer;
begin
  if Length(arguments) <> 3 then
  begin
    WriteLn(ErrOutput, 'usage: game SCORE NAME');
    Exit(2);
  end;
  if not ParseScore(arguments[1], score) then
  begin
    WriteLn(ErrOutput, 'usage: game SCORE NAME (SCORE a whole number)');
    Exit(2);
  end;

  if topten_ranking_path_utf8('topten-sample', 'ranking.txt', @ranking_path[0],
    SizeOf(ranking_path)) <> TOPTEN_OK then
    Exit(Fail('No place for the ranking'));
  if topten_path_beside_program_utf8(ToptenProgram, @program_path[0],
    SizeOf(program_path)) <> TOPTEN_OK then
    Exit(Fail('No path to ' + ToptenProgram));
  ranking := Utf8(@ranking_path[0]);
  program_ := Utf8(@program_path[0]);
  WriteLn('Ranking: ', ranking);

  { Would the score rank? Only then is the player asked for a name. }
  place := 0;
  repeat
    status := topten_place_for_utf8(PAnsiChar(ranking), score, 0, place);
    if status = TOPTEN_ERROR_BUSY then
      WaitAFrame;
  until status <> TOPTEN_ERROR_BUSY;
  if status <> TOPTEN_OK then
    Exit(Fail('The ranking cannot be read'));
  if place = 0 then
  begin
    WriteLn(score, ' does not make the ten best.');
    if ReadTable(ranking, entries) <> TOPTEN_OK then
      Exit(Fail('The ranking cannot be read'));
    ShowTable(entries);
    Exit(0);
  end;

  { The name as the ranking will keep it: shown back when it differs. }
  changed := 0;
  if topten_name_from_utf8(PAnsiChar(arguments[2]), @name[0], SizeOf(name), changed) <> TOPTEN_OK then
    Exit(Fail('That name cannot be entered'));
  if changed <> 0 then
  begin
    shown[0] := #0;
    topten_name_to_utf8(@name[0], @shown[0], SizeOf(shown));
    if not PlayerAgrees('The ranking will show your name as "' + Utf8(@shown[0]) + '". Enter it?') then
    begin
      WriteLn('Not entered.');
      Exit(0);
    end;
  end;

  { The entry runs beside the frame loop, which polls it once a frame. }
  pending := nil;
  if topten_enter_start_utf8(PAnsiChar(program_), PAnsiChar(ranking), @name[0], score,
    TOPTEN_DEFAULT_TIME_LIMIT_MS, pending) <> TOPTEN_OK then
    Exit(Fail('The result cannot be entered'));
  repeat
    status := topten_enter_poll(pending, place);
    if status = TOPTEN_PENDING then
      WaitAFrame;  { the game draws its frame here }
  until status <> TOPTEN_PENDING;
  if status <> TOPTEN_OK then
    Exit(Fail('The result was not entered'));
  if place > 0 then
    WriteLn('Place ', place, '!')
  else
    { Another copy of the game entered better results meanwhile. }
    WriteLn(score, ' no longer makes the ten best.');
  if ReadTable(ranking, entries) <> TOPTEN_OK then
    Exit(Fail('The ranking cannot be read'));
  ShowTable(entries);
  Result := 0;
end;

begin
  { The output is UTF-8, names and paths as they are, console or pipe. }
{$IFDEF MSWINDOWS}
  SetConsoleOutputCP(CP_UTF8);
{$ENDIF}
  SetTextCodePage(Output, CP_UTF8);
  SetTextCodePage(ErrOutput, CP_UTF8);
  ExitCode := Play(CommandLine);
end.
