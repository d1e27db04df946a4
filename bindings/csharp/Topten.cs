// The declarations of every call of topten_host.h for C#, checked against the
// header and run by the project's tests. Topten.dll is built on them (the
// Ranking class and its kin); a game that wants the calls themselves adds
// this file alone to its project. The library, named topten_host, is found
// as topten_host.dll on Windows and libtopten_host.so on Linux: ship the one
// of the game's width (x86 or x64) beside the game.
using System;
using System.Runtime.InteropServices;

namespace Topten
{
    /// <summary>The numbers of topten_host.h.</summary>
    public static class Limits
    {
        /// <summary>The lines of a ranking (TOPTEN_RANKING_SLOTS).</summary>
        public const int RankingSlots = 10;
        /// <summary>The longest name entered, in bytes of Shift-JIS (TOPTEN_NAME_MAX).</summary>
        public const int NameMax = 235;
        /// <summary>What a read keeps of a name, 0 byte included (TOPTEN_NAME_SIZE).</summary>
        public const int NameSize = 256;
        /// <summary>What a read keeps of a score text, 0 byte included (TOPTEN_SCORE_TEXT_SIZE).</summary>
        public const int ScoreTextSize = 32;
        /// <summary>What a failure record keeps of a path (TOPTEN_FAILURE_PATH_SIZE).</summary>
        public const int FailurePathSize = 4096;
        /// <summary>The room that always holds a failure's sentence, 0 byte included.</summary>
        public const int FailureMessageSize = 3 * FailurePathSize + 1024;
        /// <summary>The wait of a call given no time limit, in milliseconds (TOPTEN_DEFAULT_TIME_LIMIT_MS).</summary>
        public const int DefaultTimeLimitMs = 10000;
        /// <summary>The smallest time limit worth giving an entry (TOPTEN_SMALLEST_ENTRY_LIMIT_MS).</summary>
        public const int SmallestEntryLimitMs = 5000;
    }

    /// <summary>
    /// The calls of topten_host.h as they are: NUL-terminated byte texts
    /// (Shift-JIS names; paths in UTF-8 for the _utf8 calls, in the ANSI code
    /// page for the others), statuses as <c>int</c> (the values of
    /// <see cref="Status"/>), results through <c>out</c>.
    /// </summary>
    public static class Native
    {
        const string Library = "topten_host";
        const CallingConvention Call = CallingConvention.StdCall;

#pragma warning disable 1591 // each record and call is documented in topten_host.h
        /// <summary>topten_entry: one line of the ranking (place 1 to 10; name and score text NUL-terminated, the name in Shift-JIS).</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct Entry
        {
            public int place;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] name;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 32)] public byte[] score_text;
            public int score;
        }

        /// <summary>topten_failure: what a failing call concerned (a <see cref="Status"/>, the system's error, a <see cref="Subject"/>, the path NUL-terminated).</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct Failure
        {
            public int status;
            public uint system_error;
            public int subject;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 4096)] public byte[] path;
        }

        [DllImport(Library, CallingConvention = Call)] public static extern IntPtr topten_status_text(int status);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter(byte[] program, byte[] exchange_path, byte[] name, int score, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_timed(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_read(byte[] exchange_path, [Out] Entry[] entries);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_read_timed(byte[] exchange_path, uint time_limit_ms, [Out] Entry[] entries);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_start(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out IntPtr pending);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_poll(IntPtr pending, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_poll_failure(IntPtr pending, out int place, out Failure failure);
        [DllImport(Library, CallingConvention = Call)] public static extern void topten_enter_cancel(IntPtr pending);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_place_for(byte[] exchange_path, int score, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_place_for_timed(byte[] exchange_path, int score, uint time_limit_ms, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_clean_name(byte[] name, byte[] clean, UIntPtr clean_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_name_from_utf8(byte[] utf8, byte[] name, UIntPtr name_size, out int changed);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_name_to_utf8(byte[] name, byte[] utf8, UIntPtr utf8_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_path_beside_program(byte[] file_name, byte[] path, UIntPtr path_size);
        [DllImport(Library, CallingConvention = Call)] public static extern void topten_last_failure(out Failure failure);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_failure_message(ref Failure failure, byte[] message, UIntPtr message_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_failure_detail(ref Failure failure, byte[] detail, UIntPtr detail_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_check(byte[] program, byte[] exchange_path);

        // Paths in UTF-8: Encoding.UTF8.GetBytes(path + "\0"); a path given back is UTF-8 up to its 0 byte.
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_utf8(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_enter_start_utf8(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out IntPtr pending);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_read_utf8(byte[] exchange_path, uint time_limit_ms, [Out] Entry[] entries);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_place_for_utf8(byte[] exchange_path, int score, uint time_limit_ms, out int place);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_path_beside_program_utf8(byte[] file_name, byte[] path, UIntPtr path_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_ranking_path_utf8(byte[] game_folder, byte[] file_name, byte[] path, UIntPtr path_size);
        [DllImport(Library, CallingConvention = Call)] public static extern int topten_check_utf8(byte[] program, byte[] exchange_path);
        [DllImport(Library, CallingConvention = Call)] public static extern IntPtr topten_version();
#pragma warning restore 1591
    }
}
