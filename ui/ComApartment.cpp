#include "ui/ComApartment.h"

#include <objbase.h>

#include "minilib/Log.h"
#include "minilib/LogTags.h"

ComApartment::ComApartment() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
  if (FAILED(hr_) && hr_ != RPC_E_CHANGED_MODE) {
    MLOG_ERROR(kTagWindow) << "init com failed." << minilib::ErrorCode(hr_);
  }
}

ComApartment::~ComApartment() {
  if (SUCCEEDED(hr_)) ::CoUninitialize();
}
