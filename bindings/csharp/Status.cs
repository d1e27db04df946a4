namespace Topten
{
    /// <summary>Every outcome of a call (topten_status), with what it promises about the files.</summary>
    public enum Status
    {
        /// <summary>The call did what it was asked.</summary>
        Ok = 0,
        /// <summary>An argument was refused (a path too long, a time limit of 0, a folder name refused); nothing was written.</summary>
        ErrorArgument = 1,
        /// <summary>The name is empty, too long, or holds CR, LF or "-"; nothing was written.</summary>
        ErrorName = 2,
        /// <summary>A file or folder could not be read, written or made; the ranking is unchanged.</summary>
        ErrorFile = 3,
        /// <summary>The program could not be started; the ranking is unchanged.</summary>
        ErrorNotStarted = 4,
        /// <summary>The program ran past the time limit and was ended before it changed anything.</summary>
        ErrorTimeLimit = 5,
        /// <summary>The program ended without changing the ranking.</summary>
        ErrorNotEntered = 6,
        /// <summary>Another entry held the ranking for the whole time limit; nothing was written.</summary>
        ErrorBusy = 7,
        /// <summary>The ranking changed but the place cannot be known: do not enter the result again.</summary>
        EnteredPlaceUnknown = 8,
        /// <summary>A non-blocking entry is still running.</summary>
        Pending = 9,
    }

    /// <summary>What a failure concerns (topten_failure_subject).</summary>
    public enum Subject
    {
        /// <summary>Nothing in particular.</summary>
        None = 0,
        /// <summary>The exchange file: the ranking itself.</summary>
        ExchangeFile = 1,
        /// <summary>The rank file beside it (".sys").</summary>
        RankFile = 2,
        /// <summary>The lock file beside it (".lock").</summary>
        LockFile = 3,
        /// <summary>The program, topten or topten.exe.</summary>
        Program = 4,
        /// <summary>The name given to an entry or to a name call.</summary>
        Name = 5,
        /// <summary>A folder: the data folder, one not made, one refusing new files.</summary>
        Folder = 6,
        /// <summary>The time limit given to an entry (a limit of 0).</summary>
        TimeLimit = 7,
    }
}
