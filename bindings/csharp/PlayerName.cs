using System;

namespace Topten
{
    /// <summary>
    /// A name as the player typed it, made into one the ranking takes
    /// (topten_name_from_utf8): white space around it dropped, each character
    /// in Shift-JIS or its closest look-alike, cut to <see cref="Limits.NameMax"/>
    /// bytes. <see cref="Shown"/> is the name as the table will show it;
    /// <see cref="Changed"/> tells the game to show it back before entering it.
    /// </summary>
    public sealed class PlayerName
    {
        readonly byte[] shiftJis;
        readonly string shown;
        readonly bool changed;

        PlayerName(byte[] shiftJis, string shown, bool changed)
        {
            this.shiftJis = shiftJis;
            this.shown = shown;
            this.changed = changed;
        }

        /// <summary>The name the ranking takes for <paramref name="typed"/>.</summary>
        /// <exception cref="ToptenException">Nothing is left of the name (<see cref="Status.ErrorName"/>).</exception>
        public static PlayerName From(string typed)
        {
            byte[] utf8 = Text.Utf8Z(typed, "typed");
            byte[] name = new byte[Limits.NameMax + 1];
            int changed;
            ToptenException.ThrowIfFailed(Native.topten_name_from_utf8(utf8, name, (UIntPtr)name.Length, out changed), Subject.Name);
            byte[] stored = Text.UpToNul(name);
            return new PlayerName(stored, Show(stored), changed != 0);
        }

        /// <summary>The name as the table shows it, in any font.</summary>
        public string Shown { get { return shown; } }

        /// <summary>Whether <see cref="Shown"/> differs in any way from what was typed.</summary>
        public bool Changed { get { return changed; } }

        /// <summary>The name's bytes in Shift-JIS, as the ranking stores them (a copy).</summary>
        public byte[] ShiftJis { get { return (byte[])shiftJis.Clone(); } }

        /// <summary>The name as shown.</summary>
        public override string ToString() { return shown; }

        internal byte[] Terminated() { return Text.WithNul(shiftJis); }

        // Shift-JIS bytes as the table shows them (topten_name_to_utf8): three
        // bytes of UTF-8 for each byte, and one, always suffice.
        internal static string Show(byte[] sjis)
        {
            byte[] shown = new byte[3 * sjis.Length + 1];
            ToptenException.ThrowIfFailed(Native.topten_name_to_utf8(Text.WithNul(sjis), shown, (UIntPtr)shown.Length), Subject.Name);
            return Text.FromUtf8(shown);
        }
    }
}
