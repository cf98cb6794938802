// A queued record's fields as the list gives them: the checks that guard the folders, the
// digest comparison and the version packing.
#include "component/InstallQueue.h"
#include "component/NumberText.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  ComponentItem item;
  item.id = in.Take<int32_t>();
  item.url = fuzz::Reader::Utf16(in.TakeField());
  item.name = fuzz::Reader::Utf16(in.TakeField());
  item.hash = fuzz::Reader::Utf16(in.TakeField());
  item.writePathToRegKey = fuzz::Reader::Utf16(in.TakeField());
  item.localaddpath = fuzz::Reader::Utf16(in.TakeField());
  item.version = in.RestUtf16();
  item.packedVersion = ParseVersion(item.version);
  (void)FindQueuedItemFault(item);
  (void)IsHexMd5(item.hash);
  (void)HashesEqual(item.hash, item.name);
  (void)InstallerArguments(item.id, item.name.empty(), item.hash.empty());
  ComponentItemMap defaults = {{item.id, item}};
  ComponentItemMap channel;
  (void)BuildInstallQueue({item.id, 7, 1}, channel, defaults);
  return 0;
}
