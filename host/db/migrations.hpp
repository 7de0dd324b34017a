#pragma once
// The schema migrations of the database "sqlite:mirabou.db", in list order.
#include <cstdint>
#include <string>
#include <vector>

namespace mb {

struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;
};

std::vector<Migration> migration_list();

}  // namespace mb
