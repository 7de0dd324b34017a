#pragma once
// One request to the AI service and the mapping of its answer to a record or a French error.
#include <functional>
#include <string>

#include "ai/strict_json.hpp"
#include "framework/commands/call.hpp"

namespace mb::ai {

// Where the AI service is. The program uses the build's address and the system's authorities;
// test builds point the commands at a local stand-in and trust its authority instead.
struct AiService {
  std::string url;
  std::string trusted_ca_pem;
};

// The build's service address.
AiService default_ai_service();

// Reads the JSON object of the answer into the command's record, as it is answered to the
// interface; throws ReadError.
using RecordRead = std::function<ojson(const StrictJson&)>;

// Sends one chat request with the access token and reads the answer; throws CommandError
// with the French text of each failure.
ojson call_ai_proxy(const AiService& service, const std::string& token, const json& body, const RecordRead& read);

// The access test: null when the service accepts the token; throws CommandError otherwise.
ojson test_ai_key(const AiService& service, const std::string& token);

}  // namespace mb::ai
