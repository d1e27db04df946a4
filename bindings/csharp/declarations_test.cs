// Calls every function of the host library through the archive's C# file
// (class Topten in Topten.cs, compiled beside this file as it ships), against
// the real topten, and checks what each call sets.
//   mono declarations_test.exe TOPTEN_PROGRAM SCRATCH_FOLDER
using System;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

static class DeclarationsTest
{
    const int Ok = 0, NotStarted = 4, Pending = 9;
    const int SubjectProgram = 4;
    const int Enoent = 2;
    static int checks, failed;

    static void Check(string what, bool good, string seen)
    {
        ++checks;
        if (!good) ++failed;
        Console.WriteLine("{0}: {1} ({2})", good ? "ok" : "FAILED", what, seen);
    }

    static void Same<T>(string what, T seen, T want)
    {
        Check(what, Equals(seen, want), "got " + seen + ", want " + want);
    }

    // A NUL-terminated byte text, as the declarations take texts.
    static byte[] Text(string text)
    {
        return Encoding.ASCII.GetBytes(text + "\0");
    }

    // The bytes of a NUL-terminated text in a fixed array, Latin-1 so that
    // every byte shows as one character.
    static string Shown(byte[] bytes)
    {
        int end = Array.IndexOf(bytes, (byte)0);
        return Encoding.GetEncoding("iso-8859-1").GetString(bytes, 0, end < 0 ? bytes.Length : end);
    }

    static int Main(string[] args)
    {
        byte[] program = Text(args[0]);
        string path = args[1] + "/ranking.txt";
        byte[] exchange = Text(path);
        int place;

        Same("topten_enter", Topten.topten_enter(program, exchange, Text("Ann"), 50, out place), Ok);
        Same("topten_enter's place", place, 1);
        // Not about the time limit: a minute, enough for any busy machine.
        Same("topten_enter_timed",
             Topten.topten_enter_timed(program, exchange, Text("Bob"), 70, 60000, out place), Ok);
        Same("topten_enter_timed's place", place, 1);

        IntPtr pending;
        Same("topten_enter_start",
             Topten.topten_enter_start(program, exchange, Text("Cy"), 60, 60000, out pending), Ok);
        int status = Pending;
        place = -1;
        for (int frame = 0; frame < 2 * 60 * 60 && status == Pending; ++frame)
        {
            status = Topten.topten_enter_poll(pending, out place);
            if (status == Pending) Thread.Sleep(16);
        }
        Same("topten_enter_poll", status, Ok);
        Same("topten_enter_poll's place", place, 2);

        Topten.Entry[] entries = new Topten.Entry[10];
        Same("topten_read", Topten.topten_read(exchange, entries), Ok);
        string[] names = { "Bob", "Cy", "Ann", "" };
        string[] scores = { "70", "60", "50", "" };
        for (int i = 0; i < 4; ++i)
        {
            Same("entry " + (i + 1) + " place", entries[i].place, i + 1);
            Same("entry " + (i + 1) + " name", Shown(entries[i].name), names[i]);
            Same("entry " + (i + 1) + " score text", Shown(entries[i].score_text), scores[i]);
        }
        Same("entry 1 score", entries[0].score, 70);
        Same("entry 10 place", entries[9].place, 10);

        Same("topten_place_for", Topten.topten_place_for(exchange, 55, out place), Ok);
        Same("topten_place_for's place", place, 3);

        Same("topten_read_timed", Topten.topten_read_timed(exchange, 0, entries), Ok);
        Same("topten_read_timed's first name", Shown(entries[0].name), "Bob");
        Same("topten_place_for_timed", Topten.topten_place_for_timed(exchange, 65, 0, out place), Ok);
        Same("topten_place_for_timed's place", place, 2);

        byte[] sjis = new byte[236];
        int changed = -1;
        Same("topten_name_from_utf8",
             Topten.topten_name_from_utf8(Encoding.UTF8.GetBytes("Zoë\0"), sjis, (UIntPtr)sjis.Length,
                                          out changed), Ok);
        Same("topten_name_from_utf8's name", Shown(sjis), "Zoe");
        Same("topten_name_from_utf8's changed", changed, 1);
        byte[] utf8 = new byte[64];
        byte[] hanako = { 0x89, 0xD4, 0x8E, 0x71, 0 };
        Same("topten_name_to_utf8", Topten.topten_name_to_utf8(hanako, utf8, (UIntPtr)utf8.Length), Ok);
        Same("topten_name_to_utf8's text",
             Encoding.UTF8.GetString(utf8, 0, Array.IndexOf(utf8, (byte)0)), "花子");

        // The UTF-8 forms, in a folder whose name is not ASCII.
        string folder = args[1] + "/ランキング";
        System.IO.Directory.CreateDirectory(folder);
        byte[] program8 = Encoding.UTF8.GetBytes(args[0] + "\0");
        byte[] exchange8 = Encoding.UTF8.GetBytes(folder + "/r.txt\0");
        Same("topten_enter_utf8",
             Topten.topten_enter_utf8(program8, exchange8, Text("Eve"), 40, 60000, out place), Ok);
        Same("topten_enter_utf8's place", place, 1);
        Same("topten_enter_start_utf8",
             Topten.topten_enter_start_utf8(program8, exchange8, Text("Fay"), 30, 60000, out pending),
             Ok);
        status = Pending;
        for (int frame = 0; frame < 2 * 60 * 60 && status == Pending; ++frame)
        {
            status = Topten.topten_enter_poll(pending, out place);
            if (status == Pending) Thread.Sleep(16);
        }
        Same("topten_enter_start_utf8's poll", status, Ok);
        Same("topten_enter_start_utf8's place", place, 2);
        Same("topten_read_utf8", Topten.topten_read_utf8(exchange8, 0, entries), Ok);
        Same("topten_read_utf8's names", Shown(entries[0].name) + "," + Shown(entries[1].name),
             "Eve,Fay");
        Same("topten_place_for_utf8", Topten.topten_place_for_utf8(exchange8, 35, 0, out place), Ok);
        Same("topten_place_for_utf8's place", place, 2);
        byte[] beside8 = new byte[4096];
        Same("topten_path_beside_program_utf8",
             Topten.topten_path_beside_program_utf8(Text("topten"), beside8, (UIntPtr)beside8.Length),
             Ok);
        Check("topten_path_beside_program_utf8's path", Shown(beside8).EndsWith("/topten"),
              Shown(beside8));

        byte[] ranking = new byte[4096];
        Same("topten_ranking_path_utf8",
             Topten.topten_ranking_path_utf8(Text("Game"), Text("ranking.txt"), ranking,
                                             (UIntPtr)ranking.Length),
             Ok);
        Check("topten_ranking_path_utf8's path",
              Shown(ranking).EndsWith("/data/Game/ranking.txt") &&
                  System.IO.Directory.Exists(args[1] + "/data/Game"),
              Shown(ranking));
        Same("topten_version", Marshal.PtrToStringAnsi(Topten.topten_version()), "1.2.0");

        byte[] clean = new byte[236];
        Same("topten_clean_name",
             Topten.topten_clean_name(Text("Jean-Luc"), clean, (UIntPtr)clean.Length), Ok);
        Same("topten_clean_name's name", Shown(clean), "Jean\u0081\u007CLuc");

        byte[] beside = new byte[4096];
        Same("topten_path_beside_program",
             Topten.topten_path_beside_program(Text("topten"), beside, (UIntPtr)beside.Length), Ok);
        Check("topten_path_beside_program's path", Shown(beside).EndsWith("/topten"), Shown(beside));

        string missing = args[1] + "/no-such-program";
        Same("topten_enter, a missing program",
             Topten.topten_enter(Text(missing), exchange, Text("Dee"), 5, out place), NotStarted);
        Topten.Failure failure;
        Topten.topten_last_failure(out failure);
        Same("failure status", failure.status, NotStarted);
        Same("failure subject", failure.subject, SubjectProgram);
        Same("failure system error", failure.system_error, (uint)Enoent);
        Same("failure path", Shown(failure.path), missing);
        byte[] message = new byte[1024];
        Same("topten_failure_message",
             Topten.topten_failure_message(ref failure, message, (UIntPtr)message.Length), Ok);
        string player = Encoding.UTF8.GetString(message, 0, Array.IndexOf(message, (byte)0));
        Same("topten_failure_message's sentence", player,
             "The score could not be saved: the game's high-score program \"" + missing +
                 "\" is missing.");
        Same("topten_failure_detail",
             Topten.topten_failure_detail(ref failure, message, (UIntPtr)message.Length), Ok);
        string told = Encoding.UTF8.GetString(message, 0, Array.IndexOf(message, (byte)0));
        Check("topten_failure_detail's sentence",
              told.StartsWith("The program \"" + missing + "\" could not be started: ") &&
                  told.EndsWith(" (system error 2); ship the topten program beside the game" +
                                " and find it with topten_path_beside_program."),
              told);
        Same("topten_status_text", Marshal.PtrToStringAnsi(Topten.topten_status_text(NotStarted)),
             "program not started; ranking unchanged");

        Same("topten_place_for after the failure", Topten.topten_place_for(exchange, 1, out place), Ok);
        Topten.topten_last_failure(out failure);
        Same("failure status after a success", failure.status, Ok);
        Same("failure path after a success", Shown(failure.path), "");

        Console.WriteLine("C#: {0} of {1} checks passed", checks - failed, checks);
        return failed == 0 ? 0 : 1;
    }
}
