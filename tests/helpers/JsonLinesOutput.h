// The test helpers' output: one JSON object a line, appended and flushed at once, so a
// helper that dies mid-run still leaves every line it wrote.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

class JsonLinesOutput {
 public:
  explicit JsonLinesOutput(const wchar_t* path) : file_(_wfopen(path, L"ab")) {}
  ~JsonLinesOutput() {
    if (file_) std::fclose(file_);
  }
  JsonLinesOutput(const JsonLinesOutput&) = delete;
  JsonLinesOutput& operator=(const JsonLinesOutput&) = delete;

  void Write(const nlohmann::json& line) {
    if (!file_) return;
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  FILE* file_;
};
