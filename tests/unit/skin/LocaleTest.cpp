// The ten locale tables: each holds the same 30 text ids with a non-empty text; English
// and Simplified Chinese hold exactly the shipped texts; the other languages name the
// product Zintaro.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SkinFiles.h"

namespace skintest {
namespace {

// Expected text per id in English and Simplified Chinese; the other languages are checked only for
// their ids and the product name.
struct Text {
  const char* id;
  const char* en;
  const char* zhCN;
};

const Text kTexts[] = {
    {"wnd_install", "Install", "安装"},
    {"wnd_custom_install", "Installation Options", "自定义安装"},
    {"wnd_user_argeement", "User Agreement", "用户许可协议"},
    {"wnd_privacy_argeement", "Privacy Policy", "用户隐私协议"},
    {"wnd_install_path", "Location", "安装位置"},
    {"wnd_browser", "Browse", "浏览"},
    {"wnd_complete", "Start", "立即启动"},
    {"wnd_add_icon", "Shortcuts", "快捷方式"},
    {"wnd_downloading_status", "Downloading Zintaro...completed.", "正在下载Halvenor，已完成"},
    {"wnd_installing_status", "Installing Zintaro...", "正在安装Halvenor"},
    {"browser_wnd_title", "Select installation directory", "选择安装目录"},
    {"error_wnd_title", "Error", "错误提示"},
    {"error_invalid_path", "Invalid path or insufficient destination storage space.", "非法路径或目标路径剩余空间不足"},
    {"error_invalid_character", "Please select a non-Chinese path", "请选择非中文路径"},
    {"success", "Installation successful.", "运行成功"},
    {"error_common", "Unknown error.", "未知错误"},
    {"error_xml_parse", "Failed to parse XML.", "解析 XML 失败"},
    {"error_url_regex", "Invalid URL detected.", "检测到非法 URL"},
    {"error_http_download", "HTTP download error. Please check your network connection.", "HTTP 下载异常，请检查你的网络"},
    {"error_file_readwrite", "Error handling file.", "文件操作异常"},
    {"error_invalid_package",
     "Invalid installation pack. Please check your network security, or launch the installation pack with "
     "Administrator privilege.",
     "非法安装包，请检查网络是否被劫持或管理员权限启动安装器"},
    {"error_install_failed", "Installation failed.", "内部安装失败"},
    {"error_reg_access",
     "Failed to access registry. Please repair your system or launch the installation pack with Administrator "
     "privilege.",
     "注册表读写失败，请修复系统或以管理员权限启动安装器"},
    {"error_code", "Error code: ", "错误码:"},
    {"sure_to_exit_install", "Do you want to stop installing Zintaro?", "确认中止安装Halvenor？"},
    {"wnd_exit_title", "Warning", "提示"},
    {"text_yes", "Yes", "是"},
    {"text_no", "No", "否"},
    {"text_ok", "OK", "确定"},
    {"text_cancel", "Cancel", "取消"},
};

// Each code must have a locale/<code>.xml entry in the archive.
const char* const kLanguages[] = {"en", "zh_CN", "pt", "ru", "tr", "vi", "id", "ko", "th", "zh_TW"};

// Well-formed UTF-8 without overlong forms or surrogates.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // n is the count of continuation bytes, read from the lead byte's top bits: 110xxxxx gives 1,
    // 1110xxxx gives 2 and 11110xxx gives 3. 9 marks a stray continuation byte or an invalid lead
    // byte.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    // The last continuation byte at i + n must be inside the string; a three-byte character
    // starting at i 0 needs at least 3 bytes.
    if (n == 9 || (n > 0 && i + n >= s.size())) return false;
    // 0x3F >> n keeps the lead byte's payload bits: 5 for n 1, 4 for n 2, and 3 for n 3.
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
      // & 0x3F keeps the low six bits even when char is signed and promotes negative.
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80 for a two-byte form.
    // Values above U+10FFFF and the surrogates D800 to DFFF fail too.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// id -> value, in file order; a repeated id is reported, not merged.
struct Table {
  // Stays false when the file is absent, which the first locale test asserts.
  bool parsed = false;
  std::string root;
  std::map<std::string, std::string> values;
  // Every broken rule is collected rather than stopping at the first, so one failure message lists
  // them all.
  std::vector<std::string> problems;
};

Table ReadLocale(const std::string& language) {
  Table t;
  auto found = EmbeddedSkin().entries.find("locale/" + language + ".xml");
  // A missing file returns an empty, unparsed table.
  if (found == EmbeddedSkin().entries.end()) return t;
  // The raw bytes are checked here, and the parse below is told to take them as UTF-8 whatever the
  // file declares.
  if (!IsUtf8(found->second)) t.problems.push_back("not UTF-8");
  pugi::xml_document doc;
  t.parsed = doc.load_buffer(found->second.data(), found->second.size(), pugi::parse_default, pugi::encoding_utf8);
  t.root = doc.document_element().name();
  for (pugi::xml_node n : doc.document_element().children()) {
    std::string id = n.attribute("id").value();
    std::string value = n.attribute("value").value();
    if (std::string(n.name()) != "Text") t.problems.push_back(std::string("element ") + n.name());
    // A value of only whitespace counts as empty.
    if (value.find_first_not_of(" \t\r\n") == std::string::npos) t.problems.push_back("empty value of " + id);
    // emplace keeps the first value of a repeated id and records the duplicate.
    if (!t.values.emplace(id, value).second) t.problems.push_back("duplicate " + id);
  }
  return t;
}

TEST(Locale, EveryLanguageHasTheSame30IdsEachWithAText) {
  std::set<std::string> ids;
  for (const Text& t : kTexts) ids.insert(t.id);
  // Guards the expected table itself against a mistyped or repeated id.
  ASSERT_EQ(ids.size(), 30u);
  for (const char* language : kLanguages) {
    Table t = ReadLocale(language);
    ASSERT_TRUE(t.parsed) << language;
    EXPECT_EQ(t.root, "Locale") << language;
    EXPECT_TRUE(t.problems.empty()) << language << ": " << ::testing::PrintToString(t.problems);
    std::set<std::string> have;
    for (const auto& [id, value] : t.values) have.insert(id);
    // Comparing sets shows both missing and extra ids.
    EXPECT_EQ(have, ids) << language;
  }
}

TEST(Locale, EnglishAndSimplifiedChineseAreTheShippedTexts) {
  Table en = ReadLocale("en");
  Table zh = ReadLocale("zh_CN");
  for (const Text& t : kTexts) {
    // operator[] inserts an empty value for a missing id, so a missing text shows up as a
    // mismatch.
    EXPECT_EQ(en.values[t.id], t.en) << t.id;
    EXPECT_EQ(zh.values[t.id], t.zhCN) << t.id;
  }
}

TEST(Locale, TranslationsNameTheProductZintaro) {
  for (const char* language : kLanguages) {
    if (std::string(language) == "zh_CN") continue;  // the domestic edition's name
    Table t = ReadLocale(language);
    // These three ids carry the product name in every translation.
    for (const char* id : {"wnd_downloading_status", "wnd_installing_status", "sure_to_exit_install"})
      EXPECT_NE(t.values[id].find("Zintaro"), std::string::npos) << language << " " << id;
    // The domestic name must not appear in any text of these languages.
    for (const auto& [id, value] : t.values)
      EXPECT_EQ(value.find("Halvenor"), std::string::npos) << language << " " << id;
  }
}

TEST(Locale, Utf8CheckRefusesBrokenText) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  } cases[] = {
      {"ascii", "Install", true},
      {"chinese", "安装", true},
      {"thai", "ติดตั้ง", true},
      {"cut sequence", std::string("安装").substr(0, 4), false},
      {"stray continuation", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"latin-1 byte", "N\xE3o", false},
  };
  // The cut case keeps the three bytes of the first character and only the lead byte of the
  // second, so the length check fails.
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.ok) << c.what;
}

}  // namespace
}  // namespace skintest
