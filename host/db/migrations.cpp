#include "db/migrations.hpp"

namespace mb {

std::vector<Migration> migration_list() { return {}; }

}  // namespace mb
