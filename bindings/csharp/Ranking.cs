using System;
using System.IO;
using System.Threading;
using System.Threading.Tasks;

namespace Topten
{
    /// <summary>
    /// A game's ranking of the ten best results: the ranking file and the
    /// program, topten or topten.exe, that enters results in it. Every call
    /// that fails throws a <see cref="ToptenException"/>; none changes the
    /// ranking unless it says so.
    /// </summary>
    public sealed class Ranking
    {
        /// <summary>The ranking's file name in the game's data folder.</summary>
        public const string DefaultFileName = "ranking.txt";

        // How often EnterAsync asks whether its entry is done.
        const int PollIntervalMs = 10;

        readonly string program;
        readonly string path;
        readonly byte[] programUtf8;
        readonly byte[] pathUtf8;

        /// <summary>A ranking kept at <paramref name="path"/>, entered by the program at <paramref name="program"/>.</summary>
        public Ranking(string program, string path)
        {
            programUtf8 = Text.Utf8Z(program, "program");
            pathUtf8 = Text.Utf8Z(path, "path");
            this.program = program;
            this.path = path;
        }

        /// <summary>
        /// The ranking of the game <paramref name="gameFolder"/> in the player's
        /// own data folder (<see cref="PathForGame"/>, its folders made),
        /// entered by the program beside the game (<see cref="FindProgram"/>).
        /// </summary>
        public static Ranking ForGame(string gameFolder)
        {
            return new Ranking(FindProgram(), PathForGame(gameFolder));
        }

        /// <summary>
        /// The path of <paramref name="fileName"/> in the folder <paramref name="gameFolder"/>
        /// of the player's data folder (topten_ranking_path_utf8):
        /// %LOCALAPPDATA% on Windows, $XDG_DATA_HOME or ~/.local/share on Linux.
        /// The folders that are missing are made. Each name is one plain name.
        /// </summary>
        public static string PathForGame(string gameFolder, string fileName = DefaultFileName)
        {
            byte[] folder = Text.Utf8Z(gameFolder, "gameFolder");
            byte[] file = Text.Utf8Z(fileName, "fileName");
            byte[] room = new byte[Limits.FailurePathSize];
            ToptenException.ThrowIfFailed(Native.topten_ranking_path_utf8(folder, file, room, (UIntPtr)room.Length), Subject.Folder);
            return Text.FromUtf8(room);
        }

        /// <summary>
        /// The program beside the game: topten.exe on Windows, topten elsewhere,
        /// in the game's folder (<see cref="AppContext.BaseDirectory"/>), or in
        /// its runtimes/&lt;platform&gt;/native/ folder, where a NuGet package's
        /// native files stay in a build for every platform. Where neither holds
        /// it, the path in the game's folder, which an entry's failure then names.
        /// </summary>
        public static string FindProgram()
        {
            bool windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
            string name = windows ? "topten.exe" : "topten";
            string platform = windows ? (IntPtr.Size == 8 ? "win-x64" : "win-x86") : "linux-x64";
            string folder = AppContext.BaseDirectory ?? "";
            string beside = System.IO.Path.Combine(folder, name);
            string packaged = System.IO.Path.Combine(System.IO.Path.Combine(System.IO.Path.Combine(
                System.IO.Path.Combine(folder, "runtimes"), platform), "native"), name);
            return !File.Exists(beside) && File.Exists(packaged) ? packaged : beside;
        }

        /// <summary>The program that enters results.</summary>
        public string Program { get { return program; } }

        /// <summary>The ranking file (the exchange file).</summary>
        public string Path { get { return path; } }

        /// <summary>
        /// Whether an entry could succeed now, without changing any file or
        /// starting the program (topten_check_utf8): the program runnable, the
        /// ranking's folder there, its files writable or creatable.
        /// </summary>
        /// <exception cref="ToptenException">What an entry would fail on.</exception>
        public void Check()
        {
            ToptenException.ThrowIfFailed(Native.topten_check_utf8(programUtf8, pathUtf8), Subject.None);
        }

        /// <summary>
        /// The place <paramref name="score"/> would win now, 1 to 10, or 0 when
        /// it would not rank, without entering it: ask before asking for a name.
        /// A time limit of 0 never waits: while an entry holds the ranking it
        /// throws at once with <see cref="Status.ErrorBusy"/> (ask next frame).
        /// </summary>
        public int WouldPlace(int score, int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            int place;
            ToptenException.ThrowIfFailed(Native.topten_place_for_utf8(pathUtf8, score, Limit(timeLimitMs), out place), Subject.None);
            return place;
        }

        /// <summary>
        /// Enters <paramref name="name"/> with <paramref name="score"/> and gives the
        /// place won, 1 to 10, or 0 when the result did not rank. Blocks until
        /// the program is done: a frame loop uses <see cref="StartEntry(string, int, int)"/>.
        /// </summary>
        public int Enter(string name, int score, int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            return Enter(PlayerName.From(name), score, timeLimitMs);
        }

        /// <summary>Enters a name made with <see cref="PlayerName.From"/>.</summary>
        public int Enter(PlayerName name, int score, int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            if (name == null) throw new ArgumentNullException("name");
            int place;
            ToptenException.ThrowIfFailed(Native.topten_enter_utf8(programUtf8, pathUtf8, name.Terminated(), score, Limit(timeLimitMs),
                                         out place), Subject.None);
            return place;
        }

        /// <summary>
        /// The ten lines of the ranking, places 1 to 10. A time limit of 0
        /// never waits, as for <see cref="WouldPlace"/>.
        /// </summary>
        public RankingLine[] Read(int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            Native.Entry[] entries = new Native.Entry[Limits.RankingSlots];
            ToptenException.ThrowIfFailed(Native.topten_read_utf8(pathUtf8, Limit(timeLimitMs), entries), Subject.None);
            RankingLine[] lines = new RankingLine[entries.Length];
            for (int i = 0; i < entries.Length; ++i) lines[i] = new RankingLine(entries[i]);
            return lines;
        }

        /// <summary>
        /// Starts an entry that never blocks the game: poll it once a frame
        /// (<see cref="PendingEntry.Poll"/>) until it is done, and dispose of it.
        /// </summary>
        public PendingEntry StartEntry(string name, int score, int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            return StartEntry(PlayerName.From(name), score, timeLimitMs);
        }

        /// <summary>Starts an entry of a name made with <see cref="PlayerName.From"/>.</summary>
        public PendingEntry StartEntry(PlayerName name, int score, int timeLimitMs = Limits.DefaultTimeLimitMs)
        {
            if (name == null) throw new ArgumentNullException("name");
            return PendingEntry.Start(programUtf8, pathUtf8, name.Terminated(), score, Limit(timeLimitMs));
        }

        /// <summary>
        /// Enters a result without blocking the calling thread: the task gives
        /// the place won, or fails with the entry's <see cref="ToptenException"/>,
        /// whichever thread awaits it. Cancelling abandons the entry
        /// (<see cref="PendingEntry.Cancel"/>): the task is cancelled, and the
        /// entry still finishes in the background, its result in the ranking or not.
        /// </summary>
        public async Task<int> EnterAsync(string name, int score,
                                          CancellationToken cancellationToken = default(CancellationToken))
        {
            cancellationToken.ThrowIfCancellationRequested();
            using (PendingEntry entry = StartEntry(name, score))
            {
                while (!entry.Poll())
                {
                    try
                    {
                        await Task.Delay(PollIntervalMs, cancellationToken).ConfigureAwait(false);
                    }
                    catch (OperationCanceledException)
                    {
                        entry.Cancel();
                        throw;
                    }
                }
                return entry.Place;
            }
        }

        static uint Limit(int timeLimitMs)
        {
            if (timeLimitMs < 0)
                throw new ArgumentOutOfRangeException("timeLimitMs", "A time limit is 0 or more milliseconds.");
            return (uint)timeLimitMs;
        }
    }
}
