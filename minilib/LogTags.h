// The log's module tags, one per area. The texts are what the log lines carry and what
// the people reading the logs search for, so they keep their spelling: "component" and
// "utils" stay lower-case, "component" beside "Component" included (a few install-phase
// lines were always written with the lower-case tag).
#pragma once

inline constexpr char kTagMain[] = "Main";
inline constexpr char kTagGConfig[] = "GConfig";
inline constexpr char kTagMainWnd[] = "MainWnd";
inline constexpr char kTagWindow[] = "Window";
inline constexpr char kTagComponent[] = "Component";
inline constexpr char kTagComponentLower[] = "component";
inline constexpr char kTagComponentXml[] = "ComponentXml";
inline constexpr char kTagDownload[] = "Download";
inline constexpr char kTagReport[] = "Report";
inline constexpr char kTagUtils[] = "utils";
