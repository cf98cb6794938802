// The two window layouts of the skin archive: the controls the program looks up by name
// are there, of the kind it expects, inside the page it shows; everything a layout
// refers to (images, fonts, styles, text ids) exists.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "SkinFiles.h"

namespace skintest {
namespace {

// Keeps the parse result beside the document, so tests can report why a layout failed to load.
struct Layout {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed;
};

// Parsed from the embedded archive; empty document when the entry is missing.
const Layout& LoadLayout(const std::string& path) {
  // Each layout is parsed once per test run and handed out by reference. References stay valid
  // while more paths are added because std::map never moves its nodes.
  static std::map<std::string, Layout> cache;
  // try_emplace default-constructs an entry only for a new path; a later call for the same path
  // skips parsing.
  auto [it, added] = cache.try_emplace(path);
  if (added) {
    auto found = EmbeddedSkin().entries.find(path);
    // A missing entry parses an empty buffer, so parsed reports failure and doc has no root
    // element instead of the lookup throwing.
    const std::string& text = found == EmbeddedSkin().entries.end() ? std::string() : found->second;
    it->second.parsed = it->second.doc.load_buffer(text.data(), text.size());
  }
  return it->second;
}

// The nearest ancestor with a name ("" up to the window): the container the program knows.
std::string Container(pugi::xml_node node) {
  // Walks up from the parent, stops at the Window root, and returns the first name attribute met,
  // so unnamed wrappers are skipped. A control under only unnamed elements up to Window yields an
  // empty string.
  for (pugi::xml_node p = node.parent(); p && std::string(p.name()) != "Window"; p = p.parent())
    if (p.attribute("name")) return p.attribute("name").value();
  return "";
}

// One expectation: the layout file, the name attribute, the element name, and the value
// Container() must return for it.
struct Named {
  const char* layout;
  const char* name;
  const char* kind;
  const char* container;
};

// Every control the program finds by name, with the page (or layout) it sits in.
const Named kNamed[] = {
    {"mireldownloader.xml", "bkg_layout", "VerticalLayout", ""},
    {"mireldownloader.xml", "title_label", "Label", "bkg_layout"},
    {"mireldownloader.xml", "minimum_btn", "Button", "bkg_layout"},
    {"mireldownloader.xml", "close_btn", "Button", "bkg_layout"},
    {"mireldownloader.xml", "start", "HorizontalLayout", "bkg_layout"},
    {"mireldownloader.xml", "install_btn", "Button", "start"},
    {"mireldownloader.xml", "custom_install_btn", "Button", "start"},
    {"mireldownloader.xml", "custom_install", "HorizontalLayout", "bkg_layout"},
    {"mireldownloader.xml", "install_path_edit", "Edit", "custom_install"},
    {"mireldownloader.xml", "browser_btn", "Button", "custom_install"},
    {"mireldownloader.xml", "install_btn", "Button", "custom_install"},
    {"mireldownloader.xml", "installing", "VerticalLayout", "bkg_layout"},
    {"mireldownloader.xml", "installing_progress", "Progress", "installing"},
    {"mireldownloader.xml", "install_status_text", "Label", "installing"},
    {"mireldownloader.xml", "error", "HorizontalLayout", "bkg_layout"},
    {"mireldownloader.xml", "error_text", "Label", "error"},
    {"mireldownloader.xml", "complete", "HorizontalLayout", "bkg_layout"},
    {"mireldownloader.xml", "complete_btn", "Button", "complete"},
    {"mireldownloader.xml", "create_icon_opt", "Option", "complete"},
    {"messagebox.xml", "title_label", "Label", ""},
    {"messagebox.xml", "close_btn", "Button", ""},
    {"messagebox.xml", "icon", "Label", ""},
    {"messagebox.xml", "content_label", "RichEdit", ""},
    {"messagebox.xml", "yes_btn", "Button", ""},
    {"messagebox.xml", "no_btn", "Button", ""},
};

// Both window layouts, for the tests that scan every file.
const char* const kLayouts[] = {"mireldownloader.xml", "messagebox.xml"};

TEST(Layout, BothParseWithTheirWindowSizeAndCaption) {
  struct Case {
    const char* layout;
    const char* size;
    const char* caption;
  } cases[] = {
      {"mireldownloader.xml", "462,312", "0,0,0,35"},
      {"messagebox.xml", "280,140", "0,0,0,34"},
  };
  for (const Case& c : cases) {
    const Layout& l = LoadLayout(c.layout);
    // parsed converts to true only on success; otherwise description() names the pugixml error.
    ASSERT_TRUE(l.parsed) << c.layout << ": " << l.parsed.description();
    // document_element is the root element; it must be Window with exactly these size and caption
    // strings.
    pugi::xml_node window = l.doc.document_element();
    EXPECT_STREQ(window.name(), "Window") << c.layout;
    EXPECT_STREQ(window.attribute("size").value(), c.size) << c.layout;
    EXPECT_STREQ(window.attribute("caption").value(), c.caption) << c.layout;
  }
}

TEST(Layout, EveryControlTheProgramLooksUpIsThereOnce) {
  for (const Named& n : kNamed) {
    const Layout& l = LoadLayout(n.layout);
    int matches = 0;
    // The XPath finds every element with this name anywhere, so a name may be reused in other
    // containers. Only matches under the expected container count: install_btn has two rows, one
    // for start and one for custom_install.
    for (pugi::xpath_node x : l.doc.select_nodes(("//*[@name='" + std::string(n.name) + "']").c_str())) {
      if (Container(x.node()) != n.container) continue;
      ++matches;
      // The kind is checked only on matches in the expected container.
      EXPECT_STREQ(x.node().name(), n.kind) << n.layout << " " << n.name;
    }
    // Exactly one: zero means missing or moved, and two means a duplicate in the same container.
    EXPECT_EQ(matches, 1) << n.layout << " " << n.name << " in '" << n.container << "'";
  }
}

TEST(Layout, FivePagesStartHiddenInTheLowerStrip) {
  const Layout& l = LoadLayout("mireldownloader.xml");
  // bkg_layout may sit at any depth, but the pages must be its direct children because
  // find_child_by_attribute searches one level only.
  pugi::xml_node bkg = l.doc.select_node("//*[@name='bkg_layout']").node();
  ASSERT_TRUE(bkg);
  // The page style must be a direct child of Window. Its top padding pushes every page 195 pixels
  // down.
  pugi::xml_node style = l.doc.select_node("/Window/Style[@name='bottom_container']").node();
  EXPECT_STREQ(style.attribute("padding").value(), "0,195,0,0");
  for (const char* page : {"start", "custom_install", "installing", "error", "complete"}) {
    pugi::xml_node node = bkg.find_child_by_attribute("name", page);
    ASSERT_TRUE(node) << page << " is not a page of bkg_layout";
    // visible must be the literal string false.
    EXPECT_STREQ(node.attribute("visible").value(), "false") << page;
    EXPECT_STREQ(node.attribute("style").value(), "bottom_container") << page;
  }
}

// Image attributes are a bare path or "file='path' dest='l,t,r,b'".
std::string ImagePath(const std::string& value) {
  // Pulls the quoted file value out of the compound form; any other value, including a bare path,
  // is returned whole. For file='img/a.png' dest='0,0,9,9' it returns img/a.png.
  static const std::regex file("file='([^']*)'");
  std::smatch m;
  return std::regex_search(value, m, file) ? m[1].str() : value;
}

TEST(Layout, EveryImageNamedIsInTheArchive) {
  const std::set<std::string> imageAttributes = {"normalimage", "hotimage", "pushedimage",
                                                 "selectedimage", "bkimage", "foreimage"};
  int images = 0;
  for (const char* layout : kLayouts) {
    // //@* visits every attribute of every element.
    for (pugi::xpath_node x : LoadLayout(layout).doc.select_nodes("//@*")) {
      pugi::xml_attribute a = x.attribute();
      std::string value = a.value();
      // An attribute counts as an image if its name is a known image attribute or its value
      // contains img/. The second rule catches images set through other attributes.
      if (!imageAttributes.count(a.name()) && value.find("img/") == std::string::npos) continue;
      ++images;
      // On a map count is 0 or 1; 1 means the extracted path is exactly an archive entry.
      EXPECT_EQ(EmbeddedSkin().entries.count(ImagePath(value)), 1u)
          << layout << " " << a.name() << "=\"" << value << "\"";
    }
  }
  EXPECT_EQ(images, 14);  // 3 + 3 + 3 button states, 3 option states, the bar, the icon
}

TEST(Layout, FontsAndStylesReferredToAreDeclared) {
  for (const char* layout : kLayouts) {
    const pugi::xml_document& doc = LoadLayout(layout).doc;
    std::set<std::string> fonts, styles;
    // Only Font and Style elements directly under Window are declarations. They are gathered per
    // layout, so one file cannot rely on the other's.
    for (pugi::xml_node f : doc.document_element().children("Font")) fonts.insert(f.attribute("id").value());
    for (pugi::xml_node s : doc.document_element().children("Style")) styles.insert(s.attribute("name").value());
    // Every element at any depth with a font or style attribute must name one of these.
    for (pugi::xpath_node x : doc.select_nodes("//*[@font]"))
      EXPECT_EQ(fonts.count(x.node().attribute("font").value()), 1u) << layout << " font " << x.node().attribute("font").value();
    for (pugi::xpath_node x : doc.select_nodes("//*[@style]"))
      EXPECT_EQ(styles.count(x.node().attribute("style").value()), 1u) << layout << " style " << x.node().attribute("style").value();
  }
}

// A control shows its text through the locale table when it says resourcetext="true"
// itself or through a style that does, named by any of its attributes.
TEST(Layout, ResourceTextsAreIdsOfTheLocaleTables) {
  const Layout& l = LoadLayout("mireldownloader.xml");
  // Styles with resourcetext="true" make any control that names them show locale ids.
  std::set<std::string> resourceStyles;
  for (pugi::xml_node s : l.doc.document_element().children("Style"))
    if (std::string(s.attribute("resourcetext").value()) == "true") resourceStyles.insert(s.attribute("name").value());

  pugi::xml_document en;
  // at() throws if the English table is missing; that table serves as the reference id list.
  const std::string& enText = EmbeddedSkin().entries.at("locale/en.xml");
  ASSERT_TRUE(en.load_buffer(enText.data(), enText.size()));
  std::set<std::string> ids;
  for (pugi::xml_node t : en.document_element().children("Text")) ids.insert(t.attribute("id").value());

  std::set<std::string> shown;
  // Only descendants of some VerticalLayout are examined.
  for (pugi::xpath_node x : l.doc.select_nodes("//VerticalLayout//*")) {
    bool resource = false;
    // Any attribute whose value names a resource style counts, not only style.
    for (pugi::xml_attribute a : x.node().attributes())
      resource |= (std::string(a.name()) == "resourcetext" && std::string(a.value()) == "true") ||
                  resourceStyles.count(a.value()) > 0;
    if (!resource) continue;
    for (const char* attr : {"text", "tooltip"}) {
      std::string id = x.node().attribute(attr).value();
      if (id.empty()) continue;
      shown.insert(id);
      // The title is replaced by the channel's title before it is shown.
      if (id != "wnd_title") {
        EXPECT_EQ(ids.count(id), 1u) << id;
      }
    }
  }
  // Both install buttons, the custom-install page's one through an attribute not named "style".
  EXPECT_EQ(shown, (std::set<std::string>{"wnd_title", "wnd_install", "wnd_custom_install", "wnd_install_path",
                                          "wnd_browser", "wnd_complete", "wnd_add_icon"}));
  // The second install_btn is checked directly, because the shown set cannot tell the two install
  // buttons apart.
  pugi::xml_node customInstall =
      l.doc.select_node("//*[@name='custom_install']/Button[@name='install_btn']").node();
  bool styled = false;
  // styled becomes true if any attribute value names a resource style.
  for (pugi::xml_attribute a : customInstall.attributes()) styled |= resourceStyles.count(a.value()) > 0;
  EXPECT_TRUE(styled) << "the custom-install page's install button lost its text style";
}

}  // namespace
}  // namespace skintest
