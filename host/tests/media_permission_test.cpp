/*
 * Puts a table of media requests through `grant_media_request`, which must grant the camera alone
 * and only to a page of the app itself.
 */
#include <gtest/gtest.h>

#include "framework/platform/media_permission.hpp"

namespace mb {
namespace {

struct Case {
  const char* name;
  MediaRequest request;
  bool granted;
};

TEST(MediaPermission, OnlyVideoFromTheAppsOwnPage) {
  // Each refused row breaks one condition or more. The look-alike host begins with the app's whole
  // address, so comparing that prefix without the following slash would wrongly grant it.
  const Case cases[] = {
      {"camera from the app", {true, false, false, "app://localhost/materiel"}, true},
      {"camera and microphone", {true, true, false, "app://localhost/"}, false},
      {"microphone alone", {false, true, false, "app://localhost/"}, false},
      {"screen sharing", {false, false, true, "app://localhost/"}, false},
      {"camera with screen", {true, false, true, "app://localhost/"}, false},
      {"another site", {true, false, false, "https://example.org/"}, false},
      {"a look-alike host", {true, false, false, "app://localhost.example/"}, false},
      {"a file page", {true, false, false, "file:///tmp/x.html"}, false},
      {"no page yet", {true, false, false, ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(grant_media_request(c.request), c.granted) << c.name;
}

}  // namespace
}  // namespace mb
