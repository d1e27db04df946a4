using System;
using System.Runtime.InteropServices;

namespace Topten
{
    /// <summary>
    /// An entry under way (<see cref="Ranking.StartEntry(string, int, int)"/>). Poll it
    /// once a frame until <see cref="Poll"/> says it is done; then
    /// <see cref="Place"/> gives the place won, or throws its failure. Its
    /// failure is its own, whichever thread polled it. Dispose of it: an entry
    /// disposed of, or cancelled, before it is done finishes in the
    /// background exactly as it would have, and the game never learns its place.
    /// </summary>
    public sealed class PendingEntry : IDisposable
    {
        // Status, system error, subject and path: topten_failure, filled by
        // the library in place, so that a poll makes no garbage.
        const int FailureRecordSize = 12 + Limits.FailurePathSize;

        readonly object gate = new object();
        readonly PendingHandle handle;
        readonly byte[] record = new byte[FailureRecordSize];
        bool done;
        bool abandoned;
        int place;
        ToptenException failure;

        PendingEntry(PendingHandle handle)
        {
            this.handle = handle;
        }

        internal static PendingEntry Start(byte[] program, byte[] path, byte[] name, int score, uint timeLimitMs)
        {
            PendingHandle handle;
            int status = topten_enter_start_utf8(program, path, name, score, timeLimitMs, out handle);
            if (status != (int)Status.Ok)
            {
                handle.Dispose();
                throw ToptenException.FromLastFailure(status, Subject.None);
            }
            return new PendingEntry(handle);
        }

        /// <summary>
        /// Asks whether the entry is done, without waiting; true once it is
        /// (and from then on).
        /// </summary>
        /// <exception cref="ObjectDisposedException">The entry was cancelled or disposed of before it was done.</exception>
        public bool Poll()
        {
            lock (gate)
            {
                if (done) return true;
                if (abandoned) throw new ObjectDisposedException("PendingEntry", "The entry was cancelled.");
                bool added = false;
                try
                {
                    handle.DangerousAddRef(ref added);
                    int placed;
                    int status = topten_enter_poll_failure(handle.DangerousGetHandle(), out placed, record);
                    if (status == (int)Status.Pending) return false;
                    // The library has released the entry.
                    handle.SetHandleAsInvalid();
                    done = true;
                    if (status == (int)Status.Ok)
                        place = placed;
                    else
                        failure = ToptenException.FromRecord(Record());
                    return true;
                }
                finally
                {
                    if (added) handle.DangerousRelease();
                }
            }
        }

        /// <summary>Whether the entry is done, as the last <see cref="Poll"/> found.</summary>
        public bool IsDone { get { lock (gate) return done; } }

        /// <summary>The place won, 1 to 10, or 0 when the result did not rank.</summary>
        /// <exception cref="InvalidOperationException">The entry is not done.</exception>
        /// <exception cref="ToptenException">The entry failed (<see cref="Failure"/>).</exception>
        public int Place
        {
            get
            {
                lock (gate)
                {
                    if (!done) throw new InvalidOperationException("The entry is not done: poll it until Poll() returns true.");
                    if (failure != null) throw failure;
                    return place;
                }
            }
        }

        /// <summary>The entry's failure once it is done, or null when it succeeded or is not done.</summary>
        public ToptenException Failure { get { lock (gate) return failure; } }

        /// <summary>
        /// Abandons the entry (a game that quits): it finishes in the
        /// background exactly as it would have, its result in the ranking or
        /// not, and is released then (topten_enter_cancel). Nothing once it is done.
        /// </summary>
        public void Cancel()
        {
            lock (gate)
            {
                if (done || abandoned) return;
                abandoned = true;
                handle.Dispose();
            }
        }

        /// <summary><see cref="Cancel"/>: an entry not done is abandoned.</summary>
        public void Dispose()
        {
            Cancel();
        }

        Native.Failure Record()
        {
            Native.Failure told;
            told.status = BitConverter.ToInt32(record, 0);
            told.system_error = BitConverter.ToUInt32(record, 4);
            told.subject = BitConverter.ToInt32(record, 8);
            told.path = new byte[Limits.FailurePathSize];
            Array.Copy(record, 12, told.path, 0, told.path.Length);
            return told;
        }

        // The calls of Native that take the entry, in the forms this class
        // needs: the entry as a SafeHandle, the failure filled in place.
        const string Library = "topten_host";
        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        static extern int topten_enter_start_utf8(byte[] program, byte[] exchange_path, byte[] name, int score,
                                                  uint time_limit_ms, out PendingHandle pending);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
        static extern int topten_enter_poll_failure(IntPtr pending, out int place, [In, Out] byte[] failure);
    }

    // The library's topten_pending: released by topten_enter_cancel unless a
    // poll found it done, when the library has released it itself.
    sealed class PendingHandle : SafeHandle
    {
        public PendingHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            Native.topten_enter_cancel(handle);
            return true;
        }
    }
}
