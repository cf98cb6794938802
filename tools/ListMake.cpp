// list-make: writes the component list from a folder of packages and a description of
// each component, with every package's MD5, SHA-256 and size computed; with a key, signs it.
//   list-make DESCRIPTION.json PACKAGES OUT.xml [--sign KEY.pem]
// DESCRIPTION:
//   {"urlPrefix": "https://cdn.example/packages/",
//    "components": [{"id": 7, "name": "Setup.exe", "folder": "Shoplet", "version": "1.0.0.1",
//                    "dlId": 1007, "x86": true, "x64": true,
//                    "registryKey": "...", "file": "...", "urlPrefix": "...", "url": "..."}],
//    "channels": [{"range": "1000-1999,2500", "components": [...]}]}
// "registryKey" defaults to the key of the component's type, "file" (the package's path
// under PACKAGES) to "name", "url" to the prefix and the file's path; "dlId" to 0, the
// flags to true. The list is checked by the program's own reader and rules before it is
// written, so a list this tool writes is one the program accepts.
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/ChannelRange.h"
#include "component/ComponentList.h"
#include "component/ComponentTypes.h"
#include "component/InstallQueue.h"
#include "component/ListDocument.h"
#include "http/DownloadUrl.h"
#include "tools/ListCrypto.h"
#include "tools/ListSigning.h"
#include "tools/ToolMain.h"
#include "utils/Md5.h"
#include "utils/Utf8Decode.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using tools::Refused;

namespace {

// The same exit codes as the other tools: 0 written, 1 refused, 2 bad arguments.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// md5 and sha256 are hex text, with sha256 in lower case, and size is the package's length in
// bytes.
struct PackageDigest {
  std::string md5;
  std::string sha256;
  uintmax_t size = 0;
};

// One read of the package gives both digests and its size.
PackageDigest DigestPackage(const fs::path& path) {
  std::error_code ec;
  // With the error code given, a missing or unreadable path also reads as "not a file", and so
  // does a folder.
  if (!fs::is_regular_file(path, ec)) throw Refused{"package " + path.string() + " is not a file"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused{"cannot open package " + path.string()};
  utils::Md5 md5;
  tools::Sha256Stream sha;
  // The package is read in 1 MiB chunks, and gcount still reports the bytes of the final short
  // read that sets eof. A 2.5 MiB file is fed as 1, 1 and 0.5 MiB, and an empty file as a single
  // read of 0 bytes.
  std::vector<char> buffer(1 << 20);
  PackageDigest digest;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    md5.Update(buffer.data(), got);
    sha.Update(buffer.data(), got);
    digest.size += got;
  }
  // Stopping on eof or fail is the normal end of the loop; only badbit means a read error.
  if (in.bad()) throw Refused{"cannot read package " + path.string()};
  const std::string sum = sha.FinalBytes();
  digest.md5 = utils::Md5Hex(md5.Final());
  digest.sha256 = utils::ToLowerHex(reinterpret_cast<const uint8_t*>(sum.data()), sum.size());
  return digest;
}

// Escapes text for a double-quoted XML attribute. Tab, LF and CR become character references
// because an XML parser would otherwise normalise them to spaces. Other bytes below 0x20 cannot
// appear in XML 1.0 and are refused, while bytes of 0x80 and above pass through as UTF-8.
std::string XmlAttribute(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) throw Refused{"a control character in a value"};
        out += c;
    }
  }
  return out;
}

// The file's path under the packages folder as a URL path: "/" between levels, every
// byte outside the unreserved set percent-encoded.
std::string UrlPath(const std::string& file) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : file) {
    const auto b = static_cast<unsigned char>(c);
    // The byte is tested as unsigned char so a negative char is never passed to isalnum. For
    // example, "Shoplet/Setup v2.exe" becomes "Shoplet/Setup%20v2.exe".
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

// A missing field returns fallback and is refused only when it is required and the fallback is
// empty. A field that is present must be a non-empty string even when it is optional, so "" is
// never accepted.
std::string Text(const json& entry, const char* field, const std::string& where, const std::string& fallback = {},
                 bool required = true) {
  const auto it = entry.find(field);
  if (it == entry.end()) {
    if (required && fallback.empty()) throw Refused{where + ": \"" + field + "\" missing"};
    return fallback;
  }
  if (!it->is_string() || it->get<std::string>().empty()) throw Refused{where + ": \"" + field + "\" is no text"};
  return it->get<std::string>();
}

uint64_t Number(const json& entry, const char* field, const std::string& where, uint64_t fallback) {
  const auto it = entry.find(field);
  if (it == entry.end()) return fallback;
  // The check accepts only JSON integers of 0 or more, so -1 and 1.5 are both refused.
  if (!it->is_number_unsigned()) throw Refused{where + ": \"" + field + "\" is no whole number >= 0"};
  return it->get<uint64_t>();
}

bool Flag(const json& entry, const char* field, const std::string& where) {
  const auto it = entry.find(field);
  // A missing flag means true.
  if (it == entry.end()) return true;
  if (!it->is_boolean()) throw Refused{where + ": \"" + field + "\" is not true or false"};
  return it->get<bool>();
}

bool IsVersion(const std::string& version) {
  int parts = 1;
  bool digit = false;
  for (char c : version) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && digit && parts < 4) {
      ++parts;
      digit = false;
    } else {
      return false;
    }
  }
  return digit;
}

std::string ItemXml(const json& entry, const std::string& where, const fs::path& packages,
                    const std::string& urlPrefix) {
  if (!entry.is_object()) throw Refused{where + " is not an object"};
  // The UINT64_MAX fallback makes a missing id fail the INT32_MAX check, which is why one message
  // covers both cases.
  const uint64_t id = Number(entry, "id", where, UINT64_MAX);
  if (id > INT32_MAX) throw Refused{where + ": \"id\" missing or too large"};
  const std::string at = where + " (id " + std::to_string(id) + ")";
  const std::string name = Text(entry, "name", at);
  const std::string folder = Text(entry, "folder", at);
  const std::string version = Text(entry, "version", at);
  if (!IsVersion(version)) throw Refused{at + ": version " + version + " is not up to four numbers with dots"};
  const wchar_t* typeKey = ComponentRegistryKey(static_cast<int32_t>(id));
  std::string defaultKey;
  // When the id has no type key, defaultKey stays empty, so Text then requires "registryKey" in
  // the entry.
  if (typeKey != nullptr) {
    for (const wchar_t* c = typeKey; *c; ++c) defaultKey += static_cast<char>(*c);  // the keys are ASCII
  }
  const std::string registryKey = Text(entry, "registryKey", at, defaultKey);
  const std::string file = Text(entry, "file", at, name);
  const fs::path relative(file);
  // A relative path with no ".." level stays under PACKAGES. "Shoplet/Setup.exe" passes, while
  // "../x" and "/x" are refused.
  bool inside = !relative.has_root_path();
  for (const fs::path& level : relative) inside = inside && level != "..";
  if (!inside) throw Refused{at + ": file " + file + " is not a path inside the packages folder"};
  const fs::path package = packages / relative;
  // An entry's own urlPrefix overrides the description's, and the default url is that prefix
  // followed by the percent-encoded file path.
  const std::string prefix = Text(entry, "urlPrefix", at, urlPrefix);
  const std::string url = Text(entry, "url", at, prefix + UrlPath(file));
  if (!SplitDownloadUrl(utils::WideFromUtf8(url))) throw Refused{at + ": url " + url + " is not a package URL"};
  // The package is read only after every text check has passed, so a faulty description is refused
  // before any file is hashed.
  const PackageDigest digest = DigestPackage(package);
  // The attributes in the order the program reads them.
  return "<Item id=\"" + std::to_string(id) + "\" name=\"" + XmlAttribute(name) + "\" localaddpath=\"" +
         XmlAttribute(folder) + "\" installInX86=\"" + (Flag(entry, "x86", at) ? "1" : "0") +
         "\" installInX64=\"" + (Flag(entry, "x64", at) ? "1" : "0") + "\" writePathToRegKey=\"" +
         XmlAttribute(registryKey) + "\" DL_ID=\"" + std::to_string(Number(entry, "dlId", at, 0)) + "\" hash=\"" +
         digest.md5 + "\" filesize=\"" + std::to_string(digest.size) + "\" url=\"" + XmlAttribute(url) +
         "\" version=\"" + version + "\" sha256=\"" + digest.sha256 + "\"/>";
}

// Entries are numbered from 1 in messages. A section without "components" is given an empty array
// by value(), so it contributes no items.
std::string ItemsXml(const json& entries, const std::string& where, const fs::path& packages,
                     const std::string& urlPrefix, const std::string& indent) {
  if (!entries.is_array()) throw Refused{where + " is not a list"};
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    out += indent + ItemXml(entries[i], where + " entry " + std::to_string(i + 1), packages, urlPrefix) + "\n";
  }
  return out;
}

// Only digits, '-', ',' and spaces are allowed, with at least one digit. The program's own range
// counter is then run on the text, and an out_of_range from it marks the range as unreadable.
// "1000-1999,2500" passes.
bool IsChannelRange(const std::string& range) {
  bool digit = false;
  for (char c : range) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != '-' && c != ',' && c != ' ') return false;
  }
  if (!digit) return false;
  try {
    (void)CountChannelRangeMatches(utils::WideFromUtf8(range), 0);
  } catch (const std::out_of_range&) {
    return false;
  }
  return true;
}

std::string MakeList(const json& description, const fs::path& packages) {
  if (!description.is_object()) throw Refused{"the description is not a JSON object"};
  // The top-level urlPrefix is optional here, so a missing one is returned as empty.
  const std::string urlPrefix = Text(description, "urlPrefix", "the description", {}, false);
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<components>\n";
  xml += ItemsXml(description.value("components", json::array()), "components", packages, urlPrefix, "  ");
  const json channels = description.value("channels", json::array());
  if (!channels.is_array()) throw Refused{"channels is not a list"};
  // The other/OtherConfig wrapper is written only when at least one channel exists.
  if (!channels.empty()) {
    xml += "  <other>\n    <OtherConfig>\n";
    for (size_t i = 0; i < channels.size(); ++i) {
      const std::string where = "channel " + std::to_string(i + 1);
      if (!channels[i].is_object()) throw Refused{where + " is not an object"};
      const std::string range = Text(channels[i], "range", where);
      if (!IsChannelRange(range)) throw Refused{where + ": range " + range + " is not supply ids and ranges"};
      // The range goes in without XmlAttribute because IsChannelRange has limited it to characters
      // that need no escaping.
      xml += "      <ChannelComponents ChannelRange=\"" + range + "\">\n";
      xml += ItemsXml(channels[i].value("components", json::array()), where + " components", packages, urlPrefix,
                      "        ");
      xml += "      </ChannelComponents>\n";
    }
    xml += "    </OtherConfig>\n  </other>\n";
  }
  xml += "</components>\n";
  return xml;
}

// Every entry as the program reads it must pass the program's own checks, and no section
// may name an id twice (the program would silently keep the first).
void CheckAsTheProgramReads(const std::string& xml) {
  ListDocument list;
  if (!list.Parse(xml)) throw Refused{"the written list does not parse"};
  auto checkSection = [](const pugi::xml_node& section, const std::string& where) {
    std::set<int32_t> ids;
    for (const pugi::xml_node& node : section.children("Item")) {
      // Each Item is read with the program's own reader, and only the item half of the result is
      // checked.
      const ComponentItem item = ReadComponentItem(node).second;
      const std::string fault = FindQueuedItemFault(item);
      if (!fault.empty()) throw Refused{where + ": component " + std::to_string(item.id) + " is unusable: " + fault};
      if (!ids.insert(item.id).second) throw Refused{where + ": component " + std::to_string(item.id) + " twice"};
    }
  };
  checkSection(list.Root(), "components");
  // The channel sections are found along the same child path MakeList writes them to.
  for (const pugi::xml_node& section : list.Root().child("other").child("OtherConfig").children("ChannelComponents")) {
    checkSection(section, std::string("channel ") + section.attribute("ChannelRange").value());
  }
}

int Usage() {
  std::cerr << "usage: list-make DESCRIPTION.json PACKAGES OUT.xml [--sign KEY.pem]\n";
  return kExitUsage;
}

int Run(const std::vector<fs::path>& args) {
  // Signing needs exactly five arguments with "--sign" in the fourth place; any other count but
  // three is a usage error.
  const bool sign = args.size() == 5 && args[3] == "--sign";
  if (args.size() != 3 && !sign) return Usage();
  try {
    const fs::path& out = args[2];
    json description;
    try {
      description = json::parse(tools::ReadFile(args[0]));
    } catch (const json::exception& e) {
      throw Refused{args[0].string() + " is not JSON: " + e.what()};
    }
    std::string xml;
    try {
      xml = MakeList(description, args[1]);
      CheckAsTheProgramReads(xml);
    } catch (const std::invalid_argument& e) {
      throw Refused{std::string("a number of the list: ") + e.what()};
    } catch (const std::out_of_range& e) {
      throw Refused{std::string("a number of the list: ") + e.what()};
    } catch (const json::exception& e) {
      throw Refused{args[0].string() + ": " + e.what()};
    }
    if (sign) {
      // The key is read before the list is written: an unusable key leaves no unsigned list.
      tools::CheckSigningKey(args[4]);
    }
    tools::WriteWholeFile(out, xml);
    std::cout << "wrote " << out.string() << "\n";
    if (sign) {
      const std::string fingerprint = tools::SignList(args[4], out);
      std::cout << "wrote " << tools::SignaturePath(out).string() << " with key " << fingerprint << "\n";
    } else if (std::error_code ec; fs::exists(tools::SignaturePath(out), ec)) {
      std::cerr << "list-make: note: " << tools::SignaturePath(out).string()
                << " is an older list's signature and no longer matches\n";
    }
  } catch (const Refused& refused) {
    std::cerr << "list-make: " << refused.why << "\n";
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace

MIREL_TOOL_MAIN(Run)
