// One run of topten: from the command-line tail to the two written files.
#ifndef TOPTEN_APP_RUN_H_
#define TOPTEN_APP_RUN_H_

// The word that must open the command-line tail; fixed at build time.
#ifndef TOPTEN_KEYWORD
#define TOPTEN_KEYWORD "rankingentry"
#endif

// Runs one update on `tail`, the command line without the program's name:
// the keyword, one space, then the exchange file's path to its end, in the
// form the file code takes (UTF-8 on Windows, bytes natively). Writes
// into `tail`. Every failure is silent; always returns 0, the exit status.
int run_update(char* tail);

#endif  // TOPTEN_APP_RUN_H_
