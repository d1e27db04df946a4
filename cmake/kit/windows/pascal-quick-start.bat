REM The Windows README's run line for the Delphi / Free Pascal sample game.
pascal-game\game.exe 78400 Hanako
