// Topten.dll's tests, against the native library and the real topten, and
// the stand-ins for programs that misbehave (testing/stand_in.cpp).
//   mono library_test.exe TOPTEN STAND_INS_FOLDER SCRATCH VERSION HOST_SOURCES
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text.RegularExpressions;
using System.Threading;
using System.Threading.Tasks;
using Topten;

static class LibraryTest
{
    static int checks, failed;
    static string program, standIns, scratch;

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

    // The exception a call throws, or null.
    static ToptenException Thrown(Action call)
    {
        try
        {
            call();
        }
        catch (ToptenException error)
        {
            return error;
        }
        return null;
    }

    // A failure as the exception tells it: status, subject, path, and two
    // sentences, the player's and the developer's, each naming the path.
    static void Failed(string what, ToptenException error, Status status, Subject subject, string path)
    {
        if (error == null)
        {
            Check(what + " throws", false, "nothing thrown");
            return;
        }
        Same(what + ": status", error.Status, status);
        Same(what + ": subject", error.Subject, subject);
        if (path != null) Same(what + ": path", error.Path, path);
        Check(what + ": the player's sentence", error.Message.Length > 0 && error.Message != "No failure.",
              error.Message);
        Check(what + ": the developer's sentence", error.Detail.Length > 0 && error.Detail != "No failure.",
              error.Detail);
        if (!string.IsNullOrEmpty(path))
            Check(what + ": the developer's sentence names the path", error.Detail.Contains(path), error.Detail);
    }

    static string Lines(Ranking ranking)
    {
        string shown = "";
        foreach (RankingLine line in ranking.Read(60000))
            shown += line.IsEmpty ? ";" : line.Name + "=" + line.ScoreText + ";";
        return shown;
    }

    static Ranking Fresh(string name, string programPath)
    {
        string folder = Path.Combine(scratch, name);
        Directory.CreateDirectory(folder);
        return new Ranking(programPath, Path.Combine(folder, "ranking.txt"));
    }

    static string StandIn(string name)
    {
        return Path.Combine(standIns, "stand_in_" + name);
    }

    // Polls on this thread until done, a frame at a time, for at most ten
    // minutes: the bound only guards against a hang.
    static bool PollToEnd(PendingEntry entry)
    {
        for (int frame = 0; frame < 10 * 60 * 100; ++frame)
        {
            if (entry.Poll()) return true;
            Thread.Sleep(10);
        }
        return false;
    }

    // A C call, constant or phrase of the host library, not one qualified by
    // a class of this library.
    static readonly Regex CName = new Regex(@"(?<![\w.])(topten_[a-z_0-9]*|TOPTEN_[A-Z_]*|the _utf8 calls)");

    // Every C name the library's sentences may hold: the names inside the
    // string literals of the host library's sources that make them.
    static SortedSet<string> CNamesInRemedies(string hostSources)
    {
        SortedSet<string> names = new SortedSet<string>(StringComparer.Ordinal);
        foreach (string file in new[] { "failure_message.cpp", "host_platform-posix.cpp", "host_platform-win32.cpp" })
        {
            string source = File.ReadAllText(Path.Combine(hostSources, file));
            source = Regex.Replace(source, @"(?m)^\s*#\s*include.*$|//[^\n]*", "");
            List<string> literals = new List<string>();
            foreach (Match literal in Regex.Matches(source, @"""((?:[^""\\\n]|\\.)*)"""))
                literals.Add(literal.Groups[1].Value);
            foreach (Match name in CName.Matches(string.Join(" ", literals.ToArray())))
                names.Add(name.Value);
        }
        return names;
    }

    // The remedies' C names, each with this library's name for it.
    static void RemedyNames(string hostSources)
    {
        BindingFlags hidden = BindingFlags.NonPublic | BindingFlags.Static;
        var table = (Dictionary<string, string>)typeof(ToptenException).GetField("RemedyNames", hidden).GetValue(null);
        MethodInfo ownNames = typeof(ToptenException).GetMethod("OwnNames", hidden);
        SortedSet<string> names = CNamesInRemedies(hostSources);
        Check("the sources' remedies were read", names.Contains("topten_ranking_path_utf8"), string.Join(", ", names));
        foreach (string name in names)
        {
            Check("the remedy name " + name + " has this library's name", table.ContainsKey(name), name);
            string told = (string)ownNames.Invoke(null, new object[] { "use " + name + " now" });
            Check("the remedy name " + name + " is replaced", !CName.IsMatch(told), told);
        }

        // Real failures: the library's sentence named the C call.
        string[,] failures = {
            { "PathForGame", "Ranking.PathForGame" }, { "PlayerName.From", "Native.topten_clean_name or PlayerName.From" },
        };
        ToptenException[] thrown = {
            Thrown(() => Ranking.PathForGame("a/b")), Thrown(() => PlayerName.From(" \t ")),
        };
        for (int i = 0; i < thrown.Length; ++i)
        {
            string detail = thrown[i] == null ? "(nothing thrown)" : thrown[i].Detail;
            Check(failures[i, 0] + "'s refusal names " + failures[i, 1], detail.Contains(failures[i, 1]), detail);
            Check(failures[i, 0] + "'s refusal names no C call", !CName.IsMatch(detail), detail);
        }
    }

    static int Main(string[] args)
    {
        program = args[0];
        standIns = args[1];
        scratch = args[2];
        string version = args[3];
        RemedyNames(args[4]);
        const int Minute = 60000;

        // Names: as typed, as shown, whether changed.
        string[,] names = {
            { "Hanako", "Hanako", "False" }, { "花子", "花子", "False" }, { "Jean-Luc", "Jean-Luc", "False" },
            { "  Zoë ", "Zoe", "True" }, { "ｶﾀｶﾅ", "ｶﾀｶﾅ", "False" }, { "Ａ－Ｚ", "Ａ-Ｚ", "True" },
        };
        for (int i = 0; i < names.GetLength(0); ++i)
        {
            PlayerName name = PlayerName.From(names[i, 0]);
            Same("name '" + names[i, 0] + "' shown", name.Shown, names[i, 1]);
            Same("name '" + names[i, 0] + "' changed", name.Changed.ToString(), names[i, 2]);
        }
        Same("Jean-Luc's bytes: the hyphen full-width", BitConverter.ToString(PlayerName.From("Jean-Luc").ShiftJis),
             "4A-65-61-6E-81-7C-4C-75-63");
        Failed("a name of white space", Thrown(() => PlayerName.From(" \t ")), Status.ErrorName, Subject.Name, null);

        // The player's data folder, made.
        string path = Ranking.PathForGame("Zoë's ゲーム");
        Same("PathForGame", path, Path.Combine(scratch, "data", "Zoë's ゲーム", "ranking.txt"));
        Check("PathForGame made the folder", Directory.Exists(Path.GetDirectoryName(path)), path);
        Failed("PathForGame of a name with a slash", Thrown(() => Ranking.PathForGame("a/b")),
               Status.ErrorArgument, Subject.Name, null);
        Check("nothing made for it", !Directory.Exists(Path.Combine(scratch, "data", "a")), "");

        // The program found in the package's folder for this platform.
        string packaged = Path.Combine(scratch, "runtimes", "linux-x64", "native", "topten");
        Same("FindProgram", Ranking.FindProgram(), packaged);
        Ranking forGame = Ranking.ForGame("Zoë's ゲーム");
        Same("ForGame's program and path", forGame.Program + " " + forGame.Path, packaged + " " + path);

        // Every call on a ranking of its own.
        Ranking ranking = new Ranking(program, path);
        Same("Program", ranking.Program, program);
        Same("Path", ranking.Path, path);
        ranking.Check();
        Same("WouldPlace on a first run", ranking.WouldPlace(100), 1);
        Same("Enter 花子", ranking.Enter("花子", 500), 1);
        Same("Enter Jean-Luc", ranking.Enter(PlayerName.From("Jean-Luc"), 300, Minute), 2);
        RankingLine[] lines = ranking.Read();
        Same("Read gives ten lines", lines.Length, 10);
        Same("line 1", lines[0].Place + " " + lines[0].Name + " " + lines[0].ScoreText + " " + lines[0].Score,
             "1 花子 500 500");
        Same("line 2, the hyphen shown as typed", lines[1].Name, "Jean-Luc");
        Same("line 2's stored bytes", BitConverter.ToString(lines[1].ShiftJisName), "4A-65-61-6E-81-7C-4C-75-63");
        Check("line 3 is empty", lines[2].IsEmpty && lines[2].Name == "" && lines[2].Place == 3, lines[2].ToString());
        Same("WouldPlace between them", ranking.WouldPlace(400, 0), 2);
        Same("WouldPlace in an empty slot", ranking.WouldPlace(5, 0), 3);
        Same("WouldPlace of a score that beats no line", ranking.WouldPlace(-5, 0), 0);
        Same("Native.topten_version", System.Runtime.InteropServices.Marshal.PtrToStringAnsi(Native.topten_version()),
             version);

        // Each failure as an exception, the ranking as it was.
        string before = Lines(ranking);
        string missing = Path.Combine(scratch, "no-such-program");
        Ranking noProgram = new Ranking(missing, path);
        Failed("Enter without the program", Thrown(() => noProgram.Enter("Dee", 50)), Status.ErrorNotStarted,
               Subject.Program, missing);
        Failed("Check without the program", Thrown(noProgram.Check), Status.ErrorNotStarted, Subject.Program, missing);
        Same("the program's SystemError", Thrown(noProgram.Check).SystemError, 2u);
        ToptenException told = Thrown(noProgram.Check);
        Check("the player's sentence is not the developer's", told.Message != told.Detail,
              told.Message + " | " + told.Detail);
        string noFolder = Path.Combine(scratch, "no-such-folder", "ranking.txt");
        Ranking lost = new Ranking(program, noFolder);
        Failed("Read in a missing folder", Thrown(() => lost.Read()), Status.ErrorFile, Subject.ExchangeFile, noFolder);
        Failed("WouldPlace in a missing folder", Thrown(() => lost.WouldPlace(1)), Status.ErrorFile,
               Subject.ExchangeFile, noFolder);
        Check("Check in a missing folder", Thrown(lost.Check) != null, "");
        Failed("Enter with a time limit of 0", Thrown(() => ranking.Enter("Dee", 50, 0)), Status.ErrorArgument,
               Subject.TimeLimit, null);
        Ranking ignored = new Ranking(StandIn("does_nothing"), path);
        Failed("Enter through a program that writes nothing", Thrown(() => ignored.Enter("Dee", 50, Minute)),
               Status.ErrorNotEntered, Subject.Program, StandIn("does_nothing"));
        Ranking stalls = new Ranking(StandIn("sleeps"), path);
        Failed("Enter through a program that never ends", Thrown(() => stalls.Enter("Dee", 50, Limits.SmallestEntryLimitMs)),
               Status.ErrorTimeLimit, Subject.Program, StandIn("sleeps"));
        Same("the ranking after the failures", Lines(ranking), before);
        Ranking unknown = Fresh("place unknown", StandIn("garbles_sleeps"));
        Failed("Enter through a program ended after it garbled the ranking",
               Thrown(() => unknown.Enter("Dee", 50, Limits.SmallestEntryLimitMs)),
               Status.EnteredPlaceUnknown, Subject.ExchangeFile, unknown.Path);
        bool refused = false;
        try { new Ranking(program, "a\0b"); } catch (ArgumentException) { refused = true; }
        Check("a path holding a 0 character is refused", refused, "");

        // A pending entry polled on a worker thread; its place and failure
        // read on this one.
        using (PendingEntry entry = ranking.StartEntry("Cy", 450, Minute))
        {
            bool threwEarly = false;
            try { int early = entry.Place; } catch (InvalidOperationException) { threwEarly = true; }
            Check("Place before the entry is done", threwEarly || entry.IsDone, "");
            bool finished = false;
            Thread worker = new Thread(() => finished = PollToEnd(entry));
            worker.Start();
            worker.Join();
            Check("polled to its end on another thread", finished && entry.IsDone, "");
            Same("its place, read here", entry.Place, 2);
            Check("no failure", entry.Failure == null, "");
            Check("Poll once done", entry.Poll(), "");
        }
        using (PendingEntry entry = noProgram.StartEntry("Dee", 50, Minute))
        {
            Thread worker = new Thread(() => PollToEnd(entry));
            worker.Start();
            worker.Join();
            // This thread's own calls since leave their own records.
            ranking.WouldPlace(1);
            Failed("a failed entry polled on another thread", entry.Failure, Status.ErrorNotStarted,
                   Subject.Program, missing);
            Check("Place throws that failure", ReferenceEquals(Thrown(() => { int p = entry.Place; }), entry.Failure), "");
        }

        // EnterAsync, awaited on another thread.
        Task<int> entered = ranking.EnterAsync("Eve", 350);
        int awaited = -1;
        Thread waiter = new Thread(() => awaited = entered.Result);
        waiter.Start();
        waiter.Join();
        Same("EnterAsync's place, awaited on another thread", awaited, 3);
        Task<int> refusedTask = noProgram.EnterAsync("Fay", 20);
        ToptenException asyncError = null;
        Thread failedWaiter = new Thread(() =>
        {
            try { int p = refusedTask.Result; }
            catch (AggregateException error) { asyncError = error.InnerException as ToptenException; }
        });
        failedWaiter.Start();
        failedWaiter.Join();
        Failed("EnterAsync without the program", asyncError, Status.ErrorNotStarted, Subject.Program, missing);
        Same("the ranking after them", Lines(ranking), "花子=500;Cy=450;Eve=350;Jean-Luc=300;;;;;;;");

        // Cancel and Dispose: the entry finishes in the background, holding
        // the ranking until its end, and the game may go on.
        Ranking stalled = new Ranking(StandIn("sleeps"), path);
        PendingEntry stuck = stalled.StartEntry("Gus", 999, Limits.SmallestEntryLimitMs * 2);
        ToptenException busy = null;
        for (int frame = 0; frame < 10 * 60 * 1000 && busy == null && !stuck.Poll(); ++frame)
        {
            busy = Thrown(() => ranking.WouldPlace(1, 0));
            if (busy == null) Thread.Sleep(1);
        }
        Failed("WouldPlace without waiting while an entry runs", busy, Status.ErrorBusy, Subject.LockFile, path + ".lock");
        stuck.Cancel();
        Check("cancelled: not done", !stuck.IsDone, "");
        bool disposed = false;
        try { stuck.Poll(); } catch (ObjectDisposedException) { disposed = true; }
        Check("Poll after Cancel throws ObjectDisposedException", disposed, "");
        stuck.Cancel();
        stuck.Dispose();
        Same("the entry ended in the background, the ranking as it was", Lines(ranking) + ranking.WouldPlace(1, Minute),
             "花子=500;Cy=450;Eve=350;Jean-Luc=300;;;;;;;5");
        using (PendingEntry abandoned = ranking.StartEntry("Hal", 250, Minute)) { }
        // It still finishes, as it would have: its result arrives.
        string after = Lines(ranking);
        for (int frame = 0; frame < 10 * 60 * 100 && after != "花子=500;Cy=450;Eve=350;Jean-Luc=300;Hal=250;;;;;;"; ++frame)
        {
            Check("an entry disposed of at once: the ranking whole meanwhile",
                  after == "花子=500;Cy=450;Eve=350;Jean-Luc=300;;;;;;;", after);
            Thread.Sleep(10);
            after = Lines(ranking);
        }
        Same("an entry disposed of at once finishes in the background", after,
             "花子=500;Cy=450;Eve=350;Jean-Luc=300;Hal=250;;;;;;");
        CancellationTokenSource cancel = new CancellationTokenSource();
        Task<int> cancelled = stalled.EnterAsync("Ida", 999, cancel.Token);
        cancel.Cancel();
        bool sawCancel = false;
        try { cancelled.Wait(); } catch (AggregateException error) { sawCancel = error.InnerException is OperationCanceledException; }
        Check("EnterAsync cancelled", sawCancel && cancelled.IsCanceled, cancelled.Status.ToString());
        Same("the ranking after a cancelled entry (the stand-in enters nothing)",
             ranking.WouldPlace(1, Minute) + Lines(ranking), "6花子=500;Cy=450;Eve=350;Jean-Luc=300;Hal=250;;;;;;");
        Check("an entry cancelled before it starts", Thrown(() =>
        {
            try { ranking.EnterAsync("Jo", 1, cancel.Token).Wait(); }
            catch (AggregateException error) { if (!(error.InnerException is OperationCanceledException)) throw; return; }
            throw new ToptenException(Status.Ok, Subject.None, 0, "", "not cancelled", "");
        }) == null, "");

        Console.WriteLine("C# library: {0} passed, {1} failed", checks - failed, failed);
        return failed == 0 ? 0 : 1;
    }
}
