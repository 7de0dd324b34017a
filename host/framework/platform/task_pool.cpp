/*
 * Builds the two process-wide pools on first use, with eight and four workers.
 */
#include "framework/platform/task_pool.hpp"

namespace mb {

TaskPool& TaskPool::shared() {
  static TaskPool pool(8);
  return pool;
}

TaskPool& TaskPool::network() {
  static TaskPool pool(4);
  return pool;
}

}  // namespace mb
