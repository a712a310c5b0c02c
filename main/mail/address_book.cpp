// The address book file: the reading rule, the record text, and the three ways the file
// is touched (read whole, appended to, rewritten through a fresh file and a rename).
#include "main/mail/address_book.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kx {

namespace fs = std::filesystem;

std::vector<std::string> ParseAddressBook(const std::string& bytes) {
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t feed; (feed = bytes.find('\n', start)) != std::string::npos;
         start = feed + 1) {
        // The byte before the line feed ends the record; a bare line feed ends an empty one.
        const std::size_t length = feed > start ? feed - start - 1 : 0;
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = std::find(
            first, first + static_cast<std::ptrdiff_t>(std::min(length, kRecordText)), '\0');
        if (last != first) records.emplace_back(first, last);
    }
    std::sort(records.begin(), records.end());
    return records;
}

std::string RecordText(const std::string& address, const std::string& nick) {
    return address.substr(0, kAddressField) + " (" + nick.substr(0, kAddressField) + ")";
}

std::string AddressOf(const std::string& record) {
    return record.substr(0, record.find(' '));
}

BookStatus OpenAddressBook(const std::string& path, std::vector<std::string>* records) {
    records->clear();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status)) return BookStatus::NotCreatable;
        std::ifstream in(path, std::ios::binary);
        if (!in) return BookStatus::NotCreatable;
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        *records = ParseAddressBook(bytes);
        return BookStatus::Ok;
    }
    // Append mode creates the file without emptying one that appeared in the meantime.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    return out ? BookStatus::Created : BookStatus::NotCreatable;
}

BookStatus AppendRecord(const std::string& path, const std::string& record) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return BookStatus::WriteFailed;
    out << record << "\r\n";
    out.close();
    return out ? BookStatus::Ok : BookStatus::WriteFailed;
}

BookStatus RewriteAddressBook(const std::string& path, const std::vector<std::string>& records) {
    fs::path fresh = path;
    fresh += ".new";
    std::error_code ec;
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (!out) return BookStatus::NotEmptied;
        for (const std::string& record : records) out << record << "\r\n";
        out.close();
        if (!out) {
            fs::remove(fresh, ec);
            return BookStatus::WriteFailed;
        }
    }
    fs::rename(fresh, path, ec);
    if (ec) {
        fs::remove(fresh, ec);
        return BookStatus::WriteFailed;
    }
    return BookStatus::Ok;
}

}  // namespace kx
