using System;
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

        static string Sentence(Native.Failure failure, bool forDeveloper)
        {
            byte[] room = new byte[Limits.FailureMessageSize];
            int told = forDeveloper
                ? Native.topten_failure_detail(ref failure, room, (UIntPtr)room.Length)
                : Native.topten_failure_message(ref failure, room, (UIntPtr)room.Length);
            if (told == (int)Status.Ok) return Text.FromUtf8(room);
            return Marshal.PtrToStringAnsi(Native.topten_status_text(failure.status));
        }
    }
}
