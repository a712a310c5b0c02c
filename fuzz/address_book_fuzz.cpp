// Fuzzes the address book reader with any bytes: every record fits the record text, holds
// no line feed and no zero byte, the list is sorted, and no address holds a blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/mail/address_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto records = kx::ParseAddressBook(bytes);
    if (!std::is_sorted(records.begin(), records.end())) __builtin_trap();
    for (const std::string& record : records) {
        if (record.empty() || record.size() > kx::kRecordText) __builtin_trap();
        if (record.find('\n') != std::string::npos || record.find('\0') != std::string::npos)
            __builtin_trap();
        if (kx::AddressOf(record).find(' ') != std::string::npos) __builtin_trap();
    }
    return 0;
}
