// topten_host.dll for C#: the declarations of every call of topten_host.h,
// checked against the header and run by the project's tests. Add this file
// to the game's project and put the topten_host.dll of the game's width
// (x86 or x64) beside the game.
using System;
using System.Runtime.InteropServices;

static class Topten
{
    const string Dll = "topten_host.dll";
    const CallingConvention Call = CallingConvention.StdCall;

    [StructLayout(LayoutKind.Sequential)]
    public struct Entry
    {
        public int place;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] name;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 32)] public byte[] score_text;
        public int score;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Failure
    {
        public int status;
        public uint system_error;
        public int subject;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 4096)] public byte[] path;
    }

    [DllImport(Dll, CallingConvention = Call)] public static extern IntPtr topten_status_text(int status);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter(byte[] program, byte[] exchange_path, byte[] name, int score, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_timed(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_read(byte[] exchange_path, [Out] Entry[] entries);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_read_timed(byte[] exchange_path, uint time_limit_ms, [Out] Entry[] entries);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_start(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out IntPtr pending);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_poll(IntPtr pending, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_poll_failure(IntPtr pending, out int place, out Failure failure);
    [DllImport(Dll, CallingConvention = Call)] public static extern void topten_enter_cancel(IntPtr pending);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_check(byte[] program, byte[] exchange_path);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_place_for(byte[] exchange_path, int score, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_place_for_timed(byte[] exchange_path, int score, uint time_limit_ms, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_clean_name(byte[] name, byte[] clean, UIntPtr clean_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_name_from_utf8(byte[] utf8, byte[] name, UIntPtr name_size, out int changed);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_name_to_utf8(byte[] name, byte[] utf8, UIntPtr utf8_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_path_beside_program(byte[] file_name, byte[] path, UIntPtr path_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern void topten_last_failure(out Failure failure);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_failure_message(ref Failure failure, byte[] message, UIntPtr message_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_failure_detail(ref Failure failure, byte[] detail, UIntPtr detail_size);

    // Paths in UTF-8: Encoding.UTF8.GetBytes(path + "\0"); a path given back is UTF-8 up to its 0 byte.
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_utf8(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_check_utf8(byte[] program, byte[] exchange_path);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_enter_start_utf8(byte[] program, byte[] exchange_path, byte[] name, int score, uint time_limit_ms, out IntPtr pending);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_read_utf8(byte[] exchange_path, uint time_limit_ms, [Out] Entry[] entries);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_place_for_utf8(byte[] exchange_path, int score, uint time_limit_ms, out int place);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_path_beside_program_utf8(byte[] file_name, byte[] path, UIntPtr path_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern int topten_ranking_path_utf8(byte[] game_folder, byte[] file_name, byte[] path, UIntPtr path_size);
    [DllImport(Dll, CallingConvention = Call)] public static extern IntPtr topten_version();
}
