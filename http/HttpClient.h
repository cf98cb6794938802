// The two exchanges the program makes with its servers: the component-list GET and the
// report POST, each one HttpRequest sent once (with its own attempts).
#pragma once

#include <string>

#include "http/HttpResult.h"

// url as UTF-8; charset presets the body's decoding (a charset in the answer wins).
[[nodiscard]] HttpResult HttpGet(const std::string& url, const std::wstring& charset);

// url as UTF-8; the body exactly as received, whatever its charset (a signed file is
// checked over the bytes that were signed).
[[nodiscard]] HttpResult HttpGetBytes(const std::string& url);

// url and contentType as UTF-8; body as bytes. Sends "Content-Length: " and
// "Content-Type: " headers (an empty content type gives an empty value).
[[nodiscard]] HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType);
