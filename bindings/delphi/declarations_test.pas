{ Calls every function of the host library through the archive's Delphi
  unit (Topten.pas, as it ships), against the real topten, and checks what
  each call sets.
    declarations_test TOPTEN_PROGRAM SCRATCH_FOLDER }
program declarations_test;

{$mode delphi}

uses
  SysUtils, Topten;

const
  Ok = TOPTEN_OK;
  NotStarted = TOPTEN_ERROR_NOT_STARTED;
  Pending = TOPTEN_PENDING;
  SubjectProgram = TOPTEN_SUBJECT_PROGRAM;
  Enoent = 2;
  NotFoundRemedy = ' (system error 2); ship the topten program beside the game and find it with ' +
    'topten_path_beside_program.';

var
  checks: Integer = 0;
  failed: Integer = 0;

procedure Check(const what: string; good: Boolean; const seen: string);
begin
  Inc(checks);
  if not good then
    Inc(failed);
  if good then
    WriteLn('ok: ', what, ' (', seen, ')')
  else
    WriteLn('FAILED: ', what, ' (', seen, ')');
end;

procedure SameInt(const what: string; seen, want: Int64);
begin
  Check(what, seen = want, Format('got %d, want %d', [seen, want]));
end;

procedure SameText(const what: string; const seen, want: AnsiString);
begin
  Check(what, seen = want, 'got "' + seen + '", want "' + want + '"');
end;

var
  program_path, folder, exchange, missing, beside, told: AnsiString;
  folder8, exchange8: UTF8String;
  place, status, frame, i, changed: Integer;
  pending_entry: Pointer;
  entries: array[0..9] of TToptenEntry;
  clean: array[0..235] of AnsiChar;
  path_buffer: array[0..4095] of AnsiChar;
  failure: TToptenFailure;
  names, scores: array[0..3] of AnsiString;
begin
  program_path := ParamStr(1);
  folder := ParamStr(2);
  exchange := folder + '/ranking.txt';

  SameInt('topten_enter', topten_enter(PAnsiChar(program_path), PAnsiChar(exchange), 'Ann', 50, place), Ok);
  SameInt('topten_enter''s place', place, 1);
  { Not about the time limit: a minute, enough for any busy machine. }
  SameInt('topten_enter_timed',
    topten_enter_timed(PAnsiChar(program_path), PAnsiChar(exchange), 'Bob', 70, 60000, place), Ok);
  SameInt('topten_enter_timed''s place', place, 1);

  SameInt('topten_enter_start',
    topten_enter_start(PAnsiChar(program_path), PAnsiChar(exchange), 'Cy', 60, 60000, pending_entry), Ok);
  status := Pending;
  place := -1;
  frame := 0;
  while (status = Pending) and (frame < 2 * 60 * 60) do
  begin
    status := topten_enter_poll(pending_entry, place);
    if status = Pending then
      Sleep(16);
    Inc(frame);
  end;
  SameInt('topten_enter_poll', status, Ok);
  SameInt('topten_enter_poll''s place', place, 2);

  SameInt('topten_read', topten_read(PAnsiChar(exchange), @entries[0]), Ok);
  names[0] := 'Bob'; names[1] := 'Cy'; names[2] := 'Ann'; names[3] := '';
  scores[0] := '70'; scores[1] := '60'; scores[2] := '50'; scores[3] := '';
  for i := 0 to 3 do
  begin
    SameInt(Format('entry %d place', [i + 1]), entries[i].place, i + 1);
    SameText(Format('entry %d name', [i + 1]), AnsiString(PAnsiChar(@entries[i].name[0])), names[i]);
    SameText(Format('entry %d score text', [i + 1]),
      AnsiString(PAnsiChar(@entries[i].score_text[0])), scores[i]);
  end;
  SameInt('entry 1 score', entries[0].score, 70);
  SameInt('entry 10 place', entries[9].place, 10);

  SameInt('topten_place_for', topten_place_for(PAnsiChar(exchange), 55, place), Ok);
  SameInt('topten_place_for''s place', place, 3);

  { The UTF-8 forms, in a folder whose name is not ASCII. }
  folder8 := UTF8String(folder) + '/' + #$E3#$83#$A9#$E3#$83#$B3#$E3#$82#$AD#$E3#$83#$B3#$E3#$82#$B0;
  MkDir(folder8);
  exchange8 := folder8 + '/r.txt';
  SameInt('topten_enter_utf8',
    topten_enter_utf8(PAnsiChar(program_path), PAnsiChar(exchange8), 'Eve', 40, 60000, place), Ok);
  SameInt('topten_enter_utf8''s place', place, 1);
  SameInt('topten_enter_start_utf8', topten_enter_start_utf8(PAnsiChar(program_path),
    PAnsiChar(exchange8), 'Fay', 30, 60000, pending_entry), Ok);
  status := Pending;
  frame := 0;
  while (status = Pending) and (frame < 2 * 60 * 60) do
  begin
    status := topten_enter_poll(pending_entry, place);
    if status = Pending then
      Sleep(16);
    Inc(frame);
  end;
  SameInt('topten_enter_start_utf8''s poll', status, Ok);
  SameInt('topten_enter_start_utf8''s place', place, 2);
  SameInt('topten_read_utf8', topten_read_utf8(PAnsiChar(exchange8), 0, @entries[0]), Ok);
  SameText('topten_read_utf8''s names', AnsiString(PAnsiChar(@entries[0].name[0])) + ',' +
    AnsiString(PAnsiChar(@entries[1].name[0])), 'Eve,Fay');
  SameInt('topten_place_for_utf8', topten_place_for_utf8(PAnsiChar(exchange8), 35, 0, place), Ok);
  SameInt('topten_place_for_utf8''s place', place, 2);
  SameInt('topten_path_beside_program_utf8',
    topten_path_beside_program_utf8('topten', @path_buffer[0], SizeOf(path_buffer)), Ok);
  beside := AnsiString(PAnsiChar(@path_buffer[0]));
  Check('topten_path_beside_program_utf8''s path',
    beside = ExtractFilePath(ParamStr(0)) + 'topten', beside);

  SameInt('topten_ranking_path_utf8',
    topten_ranking_path_utf8('Game', 'ranking.txt', @path_buffer[0], SizeOf(path_buffer)), Ok);
  beside := AnsiString(PAnsiChar(@path_buffer[0]));
  Check('topten_ranking_path_utf8''s path',
    (Copy(beside, Length(beside) - 21, 22) = '/data/Game/ranking.txt') and
    DirectoryExists(folder + '/data/Game'), beside);
  SameText('topten_version', AnsiString(topten_version), '1.2.0');

  SameInt('topten_read_timed', topten_read_timed(PAnsiChar(exchange), 0, @entries[0]), Ok);
  SameText('topten_read_timed''s first name', AnsiString(PAnsiChar(@entries[0].name[0])), 'Bob');
  SameInt('topten_place_for_timed', topten_place_for_timed(PAnsiChar(exchange), 65, 0, place), Ok);
  SameInt('topten_place_for_timed''s place', place, 2);

  changed := -1;
  SameInt('topten_name_from_utf8',
    topten_name_from_utf8('Zo'#$C3#$AB, @clean[0], SizeOf(clean), changed), Ok);
  SameText('topten_name_from_utf8''s name', AnsiString(PAnsiChar(@clean[0])), 'Zoe');
  SameInt('topten_name_from_utf8''s changed', changed, 1);
  SameInt('topten_name_to_utf8',
    topten_name_to_utf8(#$89#$D4#$8E#$71, @path_buffer[0], SizeOf(path_buffer)), Ok);
  SameText('topten_name_to_utf8''s text', AnsiString(PAnsiChar(@path_buffer[0])),
    #$E8#$8A#$B1#$E5#$AD#$90);

  SameInt('topten_clean_name', topten_clean_name('Jean-Luc', @clean[0], SizeOf(clean)), Ok);
  SameText('topten_clean_name''s name', AnsiString(PAnsiChar(@clean[0])), 'Jean'#$81#$7C'Luc');

  SameInt('topten_path_beside_program',
    topten_path_beside_program('topten', @path_buffer[0], SizeOf(path_buffer)), Ok);
  beside := AnsiString(PAnsiChar(@path_buffer[0]));
  Check('topten_path_beside_program''s path',
    beside = ExtractFilePath(ParamStr(0)) + 'topten', beside);

  missing := folder + '/no-such-program';
  SameInt('topten_enter, a missing program',
    topten_enter(PAnsiChar(missing), PAnsiChar(exchange), 'Dee', 5, place), NotStarted);
  topten_last_failure(failure);
  SameInt('failure status', failure.status, NotStarted);
  SameInt('failure subject', failure.subject, SubjectProgram);
  SameInt('failure system error', failure.system_error, Enoent);
  SameText('failure path', AnsiString(PAnsiChar(@failure.path[0])), missing);
  SameInt('topten_failure_message',
    topten_failure_message(failure, @path_buffer[0], SizeOf(path_buffer)), Ok);
  told := AnsiString(PAnsiChar(@path_buffer[0]));
  SameText('topten_failure_message''s sentence', told,
    'The score could not be saved: the game''s high-score program "' + missing + '" is missing.');
  SameInt('topten_failure_detail',
    topten_failure_detail(failure, @path_buffer[0], SizeOf(path_buffer)), Ok);
  told := AnsiString(PAnsiChar(@path_buffer[0]));
  Check('topten_failure_detail''s sentence',
    (Pos('The program "' + missing + '" could not be started: ', told) = 1) and
    (Copy(told, Length(told) - Length(NotFoundRemedy) + 1, Length(NotFoundRemedy)) =
      NotFoundRemedy), told);
  SameText('topten_status_text', AnsiString(topten_status_text(NotStarted)),
    'program not started; ranking unchanged');

  SameInt('topten_place_for after the failure', topten_place_for(PAnsiChar(exchange), 1, place), Ok);
  topten_last_failure(failure);
  SameInt('failure status after a success', failure.status, Ok);
  SameText('failure path after a success', AnsiString(PAnsiChar(@failure.path[0])), '');

  WriteLn(Format('Delphi: %d of %d checks passed', [checks - failed, checks]));
  if failed <> 0 then
    Halt(1);
end.
