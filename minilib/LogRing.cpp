#include "minilib/LogRing.h"

#include <cstring>
#include <new>

#include "minilib/LogFormat.h"

namespace minilib {

// Each record's sequence says whose turn it is: equal to a position p, the record is free
// for the producer that claims p; p + 1, it holds p's line for the writer; the writer then
// sets p + capacity, freeing it for the claim one lap later. Positions wrap at 2^32; only
// their differences are compared.
LogRing::LogRing(uint32_t capacity) : mask_(capacity - 1), slots_(new LogRecordSlot[capacity]) {
  for (uint32_t i = 0; i < capacity; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
}

LogRing::~LogRing() {
  for (uint32_t i = 0; i <= mask_; ++i) delete slots_[i].longMessage;
}

bool LogRing::TryPush(const LogLine& line) {
  uint32_t position = tail_.load(std::memory_order_relaxed);
  LogRecordSlot* slot;
  for (;;) {
    slot = &slots_[position & mask_];
    const uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
    const auto lag = static_cast<int32_t>(sequence - position);
    if (lag == 0) {
      if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
    } else if (lag < 0) {
      return false;  // the writer has not taken this record's previous line yet: full
    } else {
      position = tail_.load(std::memory_order_relaxed);  // another producer claimed it
    }
  }
  slot->level = line.level;
  slot->line = line.line;
  slot->threadId = line.threadId;
  slot->utcTime = line.utcTime;
  slot->file = line.file;
  slot->function = line.function;
  CopyToField(slot->module, sizeof(slot->module), line.module);
  slot->longMessage = nullptr;
  if (line.message.size() <= kLogRecordChars) {
    std::memcpy(slot->message, line.message.data(), line.message.size() * sizeof(wchar_t));
    slot->length = static_cast<uint32_t>(line.message.size());
  } else {
    // The claimed record must be published whatever happens: without memory for the long
    // message, the part that fits is kept.
    slot->longMessage = new (std::nothrow) std::wstring();
    try {
      if (slot->longMessage) slot->longMessage->assign(line.message);
    } catch (...) {
      delete slot->longMessage;
      slot->longMessage = nullptr;
    }
    if (!slot->longMessage) {
      std::memcpy(slot->message, line.message.data(), kLogRecordChars * sizeof(wchar_t));
      slot->length = kLogRecordChars;
    }
  }
  slot->sequence.store(position + 1, std::memory_order_release);
  return true;
}

const LogRecordSlot* LogRing::Front() const {
  const LogRecordSlot* slot = &slots_[head_ & mask_];
  return slot->sequence.load(std::memory_order_acquire) == head_ + 1 ? slot : nullptr;
}

void LogRing::Pop() {
  LogRecordSlot* slot = &slots_[head_ & mask_];
  delete slot->longMessage;
  slot->longMessage = nullptr;
  slot->sequence.store(head_ + mask_ + 1, std::memory_order_release);
  ++head_;
}

}  // namespace minilib
