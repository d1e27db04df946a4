namespace Topten
{
    /// <summary>One line of the ranking, as <see cref="Ranking.Read"/> gives it.</summary>
    public sealed class RankingLine
    {
        readonly int place;
        readonly byte[] name;
        readonly string shownName;
        readonly string scoreText;
        readonly int score;

        internal RankingLine(Native.Entry entry)
        {
            place = entry.place;
            name = Text.UpToNul(entry.name);
            shownName = PlayerName.Show(name);
            scoreText = PlayerName.Show(Text.UpToNul(entry.score_text));
            score = entry.score;
        }

        /// <summary>1 to 10.</summary>
        public int Place { get { return place; } }

        /// <summary>The name as the table shows it; "" for an empty line.</summary>
        public string Name { get { return shownName; } }

        /// <summary>The name's bytes in Shift-JIS, as stored (a copy).</summary>
        public byte[] ShiftJisName { get { return (byte[])name.Clone(); } }

        /// <summary>The score as written ("0100" stays "0100"); "" for an empty line.</summary>
        public string ScoreText { get { return scoreText; } }

        /// <summary>The score's value, as results are compared.</summary>
        public int Score { get { return score; } }

        /// <summary>Whether the line holds no result.</summary>
        public bool IsEmpty { get { return name.Length == 0 && scoreText.Length == 0; } }

        /// <summary>"place name score".</summary>
        public override string ToString() { return place + " " + shownName + " " + scoreText; }
    }
}
