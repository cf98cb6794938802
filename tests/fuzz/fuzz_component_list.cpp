// The component list as downloaded: XML parse, default entries, channel selection for a
// supply id, then the install queue and its checks.
#include <stdexcept>
#include <string>

#include "component/ComponentList.h"
#include "component/ComponentTypes.h"
#include "component/InstallQueue.h"
#include "component/ListDocument.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const uint32_t supplyId = in.Take<uint32_t>();
  const bool keepAll = (in.Take<uint8_t>() & 1) != 0;
  ListDocument document;
  if (!document.Parse(std::string(in.Rest()))) return 0;
  config::ChannelParams all;
  all.installUI = all.installVDI = all.installVDI71 = all.installRootfs = all.installMarrow = true;
  const KeptComponentIds kept = EnabledComponentIds(all);
  ComponentLists lists;
  try {
    ReadComponentList(document.Root(), supplyId, lists, keepAll ? nullptr : &kept);
  } catch (const std::invalid_argument&) {
    return 0;  // a number attribute that is no number ends the run
  } catch (const std::out_of_range&) {
    return 0;
  }
  for (const ComponentItem& item : BuildInstallQueue(kept, lists.channel, lists.defaults)) {
    if (FindQueuedItemFault(item).empty()) {
      (void)DownloadFolderFor(L"C:\\Temp\\", item);
      (void)InstallFolderFor(L"C:\\Program Files\\", item);
    }
  }
  return 0;
}
