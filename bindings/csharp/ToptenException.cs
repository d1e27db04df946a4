using System;
using System.Collections.Generic;
using System.Text;
using System.Runtime.InteropServices;

namespace Topten
{
    /// <summary>
    /// A call of the library that failed: what it concerned, and two sentences
    /// telling it. <see cref="Exception.Message"/> is the player's sentence
    /// (topten_failure_message), <see cref="Detail"/> the developer's, with
    /// the file's role and path, the system's own text and number and the
    /// remedy (topten_failure_detail).
    /// </summary>
    public class ToptenException : Exception
    {
        readonly Status status;
        readonly Subject subject;
        readonly uint systemError;
        readonly string path;
        readonly string detail;

        /// <summary>An exception for a failure record, with its sentences given.</summary>
        public ToptenException(Status status, Subject subject, uint systemError, string path,
                               string message, string detail)
            : base(message)
        {
            this.status = status;
            this.subject = subject;
            this.systemError = systemError;
            this.path = path;
            this.detail = detail;
        }

        /// <summary>What the call returned: never <see cref="Topten.Status.Ok"/>.</summary>
        public Status Status { get { return status; } }

        /// <summary>What the failure concerns: a file, the program, the name or a folder.</summary>
        public Subject Subject { get { return subject; } }

        /// <summary>The system's error code (errno, or GetLastError() on Windows); 0 when no system call failed.</summary>
        public uint SystemError { get { return systemError; } }

        /// <summary>The path of the file, folder or program concerned, or "" when none.</summary>
        public string Path { get { return path; } }

        /// <summary>The developer's sentence: role and path, the system's text and number, and the remedy naming the call to use.</summary>
        public string Detail { get { return detail; } }

        // Throws the failure of a call that returned `status`, unless it is Ok.
        internal static void ThrowIfFailed(int status, Subject subject)
        {
            if (status != (int)Status.Ok) throw FromLastFailure(status, subject);
        }

        // The failure the calling thread's last call left, which returned
        // `status`. A library whose call of that kind leaves no record (the
        // name calls of 1.1) is told by the status alone, with the subject
        // the call concerns.
        internal static ToptenException FromLastFailure(int status, Subject subject)
        {
            Native.Failure failure;
            Native.topten_last_failure(out failure);
            if (failure.status != status)
            {
                failure.status = status;
                failure.system_error = 0;
                failure.subject = (int)subject;
                failure.path = new byte[Limits.FailurePathSize];
            }
            return FromRecord(failure);
        }

        // A record, told at once on the thread its call ran on, where the
        // library reads it exactly.
        internal static ToptenException FromRecord(Native.Failure failure)
        {
            string message = Sentence(failure, false);
            string detail = Sentence(failure, true);
            string path = failure.path == null ? "" : Text.FromUtf8(failure.path);
            return new ToptenException((Status)failure.status, (Subject)failure.subject,
                                       failure.system_error, path, message, detail);
        }

        // The C library's remedies name its own calls; the developer's
        // sentence here names this library's. Whole words only: a name inside
        // a longer one stays.
        static readonly Dictionary<string, string> RemedyNames = new Dictionary<string, string>
        {
            { "topten_clean_name", "Native.topten_clean_name" },
            { "topten_name_from_utf8", "PlayerName.From" },
            { "topten_path_beside_program", "Ranking.FindProgram" },
            { "topten_path_beside_program_utf8", "Ranking.FindProgram" },
            { "topten_ranking_path_utf8", "Ranking.PathForGame" },
            { "TOPTEN_SMALLEST_ENTRY_LIMIT_MS", "Limits.SmallestEntryLimitMs" },
            { "the _utf8 calls", "the calls that take a string" },
        };

        // Longest first, so a name is never taken for the shorter one it begins with.
        static readonly string[] RemedyNamesLongestFirst = LongestFirst(RemedyNames.Keys);

        static string[] LongestFirst(IEnumerable<string> names)
        {
            List<string> sorted = new List<string>(names);
            sorted.Sort((a, b) => b.Length != a.Length ? b.Length.CompareTo(a.Length) : string.CompareOrdinal(a, b));
            return sorted.ToArray();
        }

        static bool IsWordPart(char c)
        {
            return char.IsLetterOrDigit(c) || c == '_';
        }

        static string OwnNames(string detail)
        {
            StringBuilder told = new StringBuilder(detail.Length);
            int at = 0;
            while (at < detail.Length)
            {
                string found = null;
                if (at == 0 || !(IsWordPart(detail[at - 1]) || detail[at - 1] == '.'))
                {
                    foreach (string name in RemedyNamesLongestFirst)
                    {
                        int end = at + name.Length;
                        if (end <= detail.Length && string.CompareOrdinal(detail, at, name, 0, name.Length) == 0
                            && (end == detail.Length || !IsWordPart(detail[end])))
                        {
                            found = name;
                            break;
                        }
                    }
                }
                if (found == null)
                {
                    told.Append(detail[at]);
                    ++at;
                }
                else
                {
                    told.Append(RemedyNames[found]);
                    at += found.Length;
                }
            }
            return told.ToString();
        }

        static string Sentence(Native.Failure failure, bool forDeveloper)
        {
            byte[] room = new byte[Limits.FailureMessageSize];
            int told = forDeveloper
                ? Native.topten_failure_detail(ref failure, room, (UIntPtr)room.Length)
                : Native.topten_failure_message(ref failure, room, (UIntPtr)room.Length);
            if (told == (int)Status.Ok)
                return forDeveloper ? OwnNames(Text.FromUtf8(room)) : Text.FromUtf8(room);
            return Marshal.PtrToStringAnsi(Native.topten_status_text(failure.status));
        }
    }
}
