#include "sim/ControllerMemory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "support/AtomicFile.h"
#include "telmo/core/Fetch.h"
#include "telmo/core/FileEntry.h"

namespace ferolin::sim {

using telmo::Group;
using telmo::TransferBlock;
namespace code = telmo::code;

namespace {

// "DD.MM.YYYY" and "hh:mm:ss" as local time; nothing when they are not in that form.
std::optional<std::time_t> parseDateTime(const std::string& date, const std::string& time) {
    std::tm tm{};
    char dot1 = 0, dot2 = 0, colon1 = 0, colon2 = 0;
    if (std::sscanf(date.c_str(), "%2d%c%2d%c%4d", &tm.tm_mday, &dot1, &tm.tm_mon, &dot2, &tm.tm_year) != 5 ||
        std::sscanf(time.c_str(), "%2d%c%2d%c%2d", &tm.tm_hour, &colon1, &tm.tm_min, &colon2, &tm.tm_sec) != 5 ||
        dot1 != '.' || dot2 != '.' || colon1 != ':' || colon2 != ':')
        return std::nullopt;
    tm.tm_mon -= 1;
    tm.tm_year -= 1900;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

TransferBlock textBlock(Group group, char c, std::string_view text, int entry = -1) {
    TransferBlock block(group, c);
    block.setText(text);
    if (entry >= 0) block.setEntryNumber(entry);
    return block;
}

}  // namespace

SimulatedControllerMemory::SimulatedControllerMemory(SimOptions options, std::optional<std::filesystem::path> storeDir)
    : SimulatedDevice(std::move(options)), storeDir_(std::move(storeDir)) {
    if (!storeDir_) return;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(*storeDir_, ec)) {
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file(ec) || name.size() > telmo::kMaxNameLength || name.front() == '.') continue;
        StoredFile file;
        if (!readWholeFile(item.path(), file.bytes)) continue;
        struct stat info{};
        if (::stat(item.path().c_str(), &info) == 0) {
            std::tm local{};
            ::localtime_r(&info.st_mtime, &local);
            file.date = telmo::formatDate(local);
            file.time = telmo::formatTime(local);
        }
        files_[name] = std::move(file);
    }
}

SimulatedControllerMemory::~SimulatedControllerMemory() { stop(); }

void SimulatedControllerMemory::setTiming(MemoryTiming timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
}

void SimulatedControllerMemory::putFile(const std::string& name, StoredFile file) {
    std::lock_guard lock(mutex_);
    files_[name] = std::move(file);
}

std::map<std::string, StoredFile> SimulatedControllerMemory::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

bool SimulatedControllerMemory::matchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return true;  // the pattern's end: the rest of the name may be anything
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (matchesPattern(name.substr(skip), pattern.substr(1))) return true;
        return false;
    }
    if (name.empty()) return false;
    const bool same = pattern.front() == '?' || std::tolower(static_cast<unsigned char>(pattern.front())) ==
                                                    std::tolower(static_cast<unsigned char>(name.front()));
    return same && matchesPattern(name.substr(1), pattern.substr(1));
}

std::int64_t SimulatedControllerMemory::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SimulatedControllerMemory::received(std::string_view bytes) {
    const std::int64_t now = nowMs();
    // A frame cut off by a pause is given up: its sender sends it again whole.
    if (reader_.inFrame() && now - lastByteAtMs_ > timing_.echoLimitMs) reader_.reset();
    lastByteAtMs_ = now;
    for (char c : bytes)
        if (reader_.feed(static_cast<std::uint8_t>(c)) == telmo::FrameReader::Step::Complete) handle(reader_.block());
}

void SimulatedControllerMemory::handle(const TransferBlock& block) {
    log("< " + telmo::describe(block));
    if (nextAnswer_ < answers_.size()) {
        if (block == answers_[nextAnswer_]) {
            ++nextAnswer_;
            if (nextAnswer_ < answers_.size()) sendCurrentAnswer();
            return;
        }
        if (nextAnswer_ > 0 && block == answers_[nextAnswer_ - 1]) return;  // a late second echo
        if (!block.is(Group::Begin, code::BeginEnd)) {
            sendCurrentAnswer();  // the echo differs: the block again
            return;
        }
        answers_.clear();  // the program gave up and begins anew
        nextAnswer_ = 0;
    }
    command(block);
}

void SimulatedControllerMemory::command(const TransferBlock& block) {
    const std::uint8_t group = block.group();
    const char c = block.code();
    if (group == static_cast<std::uint8_t>(Group::Send)) {
        switch (c) {
            case code::BeginEnd:
                if (block.text().empty()) {
                    upload_ = Upload{};
                    upload_.active = true;
                    echo(block);
                    return;
                }
                if (upload_.active && block.text() == upload_.name && upload_.size &&
                    upload_.bytes.size() == *upload_.size && telmo::isSafeFileName(upload_.name)) {
                    store(upload_);
                    lastStored_ = upload_.name;
                    upload_ = Upload{};
                    echo(block);
                } else if (!upload_.active && !lastStored_.empty() && block.text() == lastStored_) {
                    echo(block);  // the end again: its echo was lost, the file is stored
                } else {
                    log("refused: incomplete file");
                }
                return;
            case code::Name: upload_.name = block.text(telmo::kMaxNameLength); break;
            case code::Time: upload_.time = block.text(telmo::kMaxTimeLength); break;
            case code::Date: upload_.date = block.text(telmo::kMaxDateLength); break;
            case code::Size: upload_.size = telmo::parseSize(block.text(telmo::kMaxSizeLength)); break;
            case code::Data: {
                const std::uint64_t offset = block.offset();
                const auto data = block.data();
                if (!upload_.active || !upload_.size || block.count() > telmo::kPacketDataBytes ||
                    offset > upload_.bytes.size() || offset + data.size() > *upload_.size) {
                    log("refused: packet out of place");
                    return;
                }
                // A packet sent again lands where it belongs, over its first copy.
                if (upload_.bytes.size() < offset + data.size()) upload_.bytes.resize(offset + data.size());
                std::copy(data.begin(), data.end(), upload_.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
                break;
            }
            default:
                return;
        }
        echo(block);
        return;
    }
    if (block.is(Group::Begin, code::BeginEnd)) {
        upload_ = Upload{};
        pattern_.clear();
        fetchName_.clear();
        echo(block);
    } else if (block.is(Group::Directory, code::Pattern)) {
        pattern_ = block.text(4);
        echo(block);
    } else if (block.is(Group::Directory, code::Request)) {
        startAnswers(directoryAnswers());  // the answers are the acknowledgement
    } else if (block.is(Group::Fetch, code::Name)) {
        fetchName_ = block.text(telmo::kMaxNameLength);
        echo(block);
    } else if (block.is(Group::Fetch, code::Request)) {
        startAnswers(fetchAnswers());
    }
}

std::vector<TransferBlock> SimulatedControllerMemory::directoryAnswers() const {
    std::vector<TransferBlock> out;
    int entry = 0;
    for (const auto& [name, file] : files_) {
        if (!matchesPattern(name, pattern_)) continue;
        ++entry;
        out.push_back(textBlock(Group::Directory, code::Name, name, entry));
        out.push_back(textBlock(Group::Directory, code::Time, file.time, entry));
        out.push_back(textBlock(Group::Directory, code::Date, file.date, entry));
        out.push_back(textBlock(Group::Directory, code::Size, std::to_string(file.bytes.size()), entry));
        out.push_back(textBlock(Group::Directory, code::EntryEnd, "", entry));
    }
    out.push_back(textBlock(Group::Directory, code::BeginEnd, "", entry + 1));
    return out;
}

std::vector<TransferBlock> SimulatedControllerMemory::fetchAnswers() const {
    std::vector<TransferBlock> out;
    auto it = files_.find(fetchName_);
    if (it != files_.end()) {
        const StoredFile& file = it->second;
        out.push_back(textBlock(Group::Fetch, code::Name, it->first));
        out.push_back(textBlock(Group::Fetch, code::Time, file.time));
        out.push_back(textBlock(Group::Fetch, code::Date, file.date));
        out.push_back(textBlock(Group::Fetch, code::Size, std::to_string(file.bytes.size())));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
        for (std::size_t offset = 0; offset < file.bytes.size(); offset += telmo::kPacketDataBytes) {
            TransferBlock block(Group::Fetch, code::FileData);
            block.setOffset(static_cast<std::uint32_t>(offset));
            block.setData({bytes + offset, std::min(telmo::kPacketDataBytes, file.bytes.size() - offset)});
            out.push_back(block);
        }
    }
    out.push_back(textBlock(Group::Fetch, code::BeginEnd, fetchName_));
    return out;
}

void SimulatedControllerMemory::startAnswers(std::vector<TransferBlock> blocks) {
    answers_ = std::move(blocks);
    nextAnswer_ = 0;
    sentAnswer_ = static_cast<std::size_t>(-1);
    if (!answers_.empty()) sendCurrentAnswer();
}

void SimulatedControllerMemory::sendCurrentAnswer() {
    const std::int64_t now = nowMs();
    if (answers_.empty() || nextAnswer_ >= answers_.size()) return;
    if (sentAnswer_ != nextAnswer_) answerFirstSentAtMs_ = now;  // a new block, not the same again
    sentAnswer_ = nextAnswer_;
    answerSentAtMs_ = now;
    send(answers_[nextAnswer_]);
}

int SimulatedControllerMemory::tickIntervalMs() const { return 50; }

void SimulatedControllerMemory::tick() {
    if (nextAnswer_ >= answers_.size()) return;
    const std::int64_t now = nowMs();
    if (now - answerFirstSentAtMs_ >= timing_.giveUpMs) {
        log("answer given up");
        answers_.clear();
        nextAnswer_ = 0;
        return;
    }
    if (now - answerSentAtMs_ >= timing_.echoLimitMs) sendCurrentAnswer();
}

void SimulatedControllerMemory::send(const TransferBlock& block) {
    const auto frame = block.frame();
    std::string bytes(frame.begin(), frame.end());
    const std::uint64_t number = framesSent_++;
    const std::uint64_t period = static_cast<std::uint64_t>(std::max(options_.dropAfterAnswers, 0)) + 1;
    const bool hit = number % period == period - 1;
    if (hit && options_.fault == Fault::CorruptByte) {
        const std::size_t at = 1 + (number / period) % telmo::kBlockSize;  // a different block byte each time
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        log("> corrupt byte " + std::to_string(at));
    } else if (hit && options_.fault == Fault::ExtraByte) {
        const std::size_t at = 1 + (number / period) % (telmo::kBlockSize + 1);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x55');
        log("> extra byte at " + std::to_string(at));
    }
    answer(std::move(bytes));
}

void SimulatedControllerMemory::store(const Upload& upload) {
    files_[upload.name] = StoredFile{upload.time, upload.date, upload.bytes};
    log("stored " + upload.name + " (" + std::to_string(upload.bytes.size()) + " bytes)");
    if (!storeDir_) return;
    const std::filesystem::path path = *storeDir_ / upload.name;
    if (!writeFileAtomically(path, upload.bytes)) {
        log("store folder: cannot write " + upload.name);
        return;
    }
    if (auto when = parseDateTime(upload.date, upload.time)) {
        const timespec times[2] = {{*when, 0}, {*when, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

}  // namespace ferolin::sim
