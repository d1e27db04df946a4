// A complete C# game's use of Topten.dll, as small as it can be: the game is
// over, the player scored SCORE and typed NAME. It asks whether the score
// ranks before it takes the name, shows the name back when the ranking will
// show it otherwise, enters the result without ever blocking its frame loop,
// and shows the ten best. Every failure is shown in a sentence a player can
// read, and logged in the developer's.
//
//   game.exe SCORE NAME
//
// The program topten (topten.exe on Windows) is found beside the game, and
// the ranking is kept in the player's own data folder.
using System;
using System.Text;
using System.Threading;
using Topten;

static class Game
{
    // The game draws its frame here.
    static void WaitAFrame()
    {
        Thread.Sleep(16);
    }

    // Tells the player what failed and why; the developer's sentence goes
    // to the log.
    static int Fail(string what, ToptenException error)
    {
        Console.Error.WriteLine("{0}: {1}", what, error.Message);
        Console.Error.WriteLine("(for the developer: {0})", error.Detail);
        return 1;
    }

    // Asks a yes-or-no question; Enter, or no answer at all, means yes.
    static bool PlayerAgrees(string question)
    {
        Console.Write(question + " [Y/n] ");
        string answer = Console.ReadLine();
        if (answer == null)
        {
            Console.WriteLine();
            return true;
        }
        return !answer.StartsWith("n", StringComparison.OrdinalIgnoreCase);
    }

    // The ranking as it stands; queries never wait: while another copy of
    // the game enters a result, they are asked again next frame.
    static void ShowTable(Ranking ranking)
    {
        RankingLine[] lines = null;
        while (lines == null)
        {
            try
            {
                lines = ranking.Read(0);
            }
            catch (ToptenException error)
            {
                if (error.Status != Status.ErrorBusy) throw;
                WaitAFrame();
            }
        }
        foreach (RankingLine line in lines)
            Console.WriteLine("{0,2}  {1,-24} {2}", line.Place, line.Name, line.ScoreText);
    }

    static int WouldPlace(Ranking ranking, int score)
    {
        while (true)
        {
            try
            {
                return ranking.WouldPlace(score, 0);
            }
            catch (ToptenException error)
            {
                if (error.Status != Status.ErrorBusy) throw;
                WaitAFrame();
            }
        }
    }

    static int Play(string[] args)
    {
        int score;
        if (args.Length != 2 || !int.TryParse(args[0], out score))
        {
            Console.Error.WriteLine("usage: game SCORE NAME (SCORE a whole number)");
            return 2;
        }
        Ranking ranking;
        try
        {
            ranking = Ranking.ForGame("topten-sample");
        }
        catch (ToptenException error)
        {
            return Fail("No place for the ranking", error);
        }
        Console.WriteLine("Ranking: " + ranking.Path);

        // Would the score rank? Only then is the player asked for a name.
        int place;
        try
        {
            place = WouldPlace(ranking, score);
            if (place == 0)
            {
                Console.WriteLine("{0} does not make the ten best.", score);
                ShowTable(ranking);
                return 0;
            }
        }
        catch (ToptenException error)
        {
            return Fail("The ranking cannot be read", error);
        }

        // The name as the ranking will keep it: shown back when it differs.
        PlayerName name;
        try
        {
            name = PlayerName.From(args[1]);
        }
        catch (ToptenException error)
        {
            return Fail("That name cannot be entered", error);
        }
        if (name.Changed &&
            !PlayerAgrees("The ranking will show your name as \"" + name.Shown + "\". Enter it?"))
        {
            Console.WriteLine("Not entered.");
            return 0;
        }

        // The entry runs beside the frame loop, which polls it once a frame.
        try
        {
            ranking.Check();
        }
        catch (ToptenException error)
        {
            return Fail("The result cannot be entered", error);
        }
        PendingEntry entry;
        try
        {
            entry = ranking.StartEntry(name, score);
        }
        catch (ToptenException error)
        {
            return Fail("The result cannot be entered", error);
        }
        using (entry)
        {
            while (!entry.Poll()) WaitAFrame();
            if (entry.Failure != null) return Fail("The result was not entered", entry.Failure);
            place = entry.Place;
        }
        if (place > 0)
            Console.WriteLine("Place {0}!", place);
        else
            // Another copy of the game entered better results meanwhile.
            Console.WriteLine("{0} no longer makes the ten best.", score);
        try
        {
            ShowTable(ranking);
        }
        catch (ToptenException error)
        {
            return Fail("The ranking cannot be read", error);
        }
        return 0;
    }

    static int Main(string[] args)
    {
        Console.OutputEncoding = new UTF8Encoding(false);  // the table's names, in a console
        return Play(args);
    }
}
