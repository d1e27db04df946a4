// What the failure sentences' tests share: records of any status and
// subject, and the two sentences composed of them.
#ifndef TOPTEN_HOST_FAILURE_MESSAGE_TEST_SUPPORT_H_
#define TOPTEN_HOST_FAILURE_MESSAGE_TEST_SUPPORT_H_

#include <string.h>

#include <string>

#include "host/topten_host_internal.h"
#include "topten_host.h"

// `status` and `subject` may be numbers no enumerator names, as in a record
// of the caller's own making.
inline topten_failure failure_record(int32_t status, int32_t subject, uint32_t error,
                                     const std::string& path) {
  static_assert(sizeof(topten_status) == sizeof status, "a 4-byte status");
  static_assert(sizeof(topten_failure_subject) == sizeof subject, "a 4-byte subject");
  topten_failure failure;
  memset(&failure, 0, sizeof failure);
  memcpy(&failure.status, &status, sizeof status);
  memcpy(&failure.subject, &subject, sizeof subject);
  failure.system_error = error;
  memcpy(failure.path, path.data(), path.size());
  return failure;
}

// One row of a table: a record, the system's text and cause for its error,
// and the two sentences it gives.
struct FailureRow {
  int32_t status;
  int32_t subject;
  uint32_t error;
  const char* system_text;
  SystemCause cause;
  std::string path;
  std::string player;
  std::string detail;
};

inline std::string player_sentence(const FailureRow& row) {
  char out[16384];
  const topten_failure failure = failure_record(row.status, row.subject, row.error, row.path);
  compose_failure_message(failure, row.path.c_str(), row.system_text, row.cause, out, sizeof out);
  return out;
}

inline std::string detail_sentence(const FailureRow& row) {
  char out[16384];
  const topten_failure failure = failure_record(row.status, row.subject, row.error, row.path);
  compose_failure_detail(failure, row.path.c_str(), row.system_text, row.cause, out, sizeof out);
  return out;
}

#endif  // TOPTEN_HOST_FAILURE_MESSAGE_TEST_SUPPORT_H_
