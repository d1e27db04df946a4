// The file work of one topten run and nothing else: read the exchange file,
// write it back, write a rank file. The baseline for timing whole runs.
#include <stdlib.h>
#include <string.h>

#include "fileio/fileio.h"

int main(int argc, char** argv) {
  if (argc != 3 || strlen(argv[2]) > 4000) return 0;
  char* exchange = read_whole_file(argv[2]);
  if (!exchange) return 0;
  char rank_path[4096];
  strcpy(rank_path, argv[2]);
  strcat(rank_path, ".sys");
  write_text_file(argv[2], exchange);
  write_text_file(rank_path, "5");
  free(exchange);
  return 0;
}
