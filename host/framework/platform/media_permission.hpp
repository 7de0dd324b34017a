#pragma once
// Which media capture requests the window grants. The interface only ever needs the camera
// (taking a picture of a material), so a request is granted only when it asks for video alone
// and comes from the app's own page; microphone, screen sharing or any other page are refused.
#include <string_view>

namespace mb {

struct MediaRequest {
  bool video = false;
  bool audio = false;
  bool display = false;
  std::string_view page_uri;  // the address the view shows when the request arrives
};

bool grant_media_request(const MediaRequest& request);

}  // namespace mb
