#include "app/recording/rec_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::unique_ptr<RecEntry> MakeEntry(int type) {
    switch (type) {
        case kRecMainHeader: return std::make_unique<RecMainHeader>();
        case kRecHeader: return std::make_unique<RecHeader>();
        case kRecFrameHeader: return std::make_unique<RecFrameHeader>();
        case kRecMesh: return std::make_unique<RecMesh>();
        case kRecListener: return std::make_unique<RecListener>();
        case kRecSound: return std::make_unique<RecSound>();
        default: return nullptr;
    }
}

// One byte, retried only when interrupted; false at the end of the file.
bool ReadByte(int fd, uint8_t& byte) {
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1;
    }
}

}  // namespace

RecFile::RecFile(std::string fileName) : fileName_(std::move(fileName)) {}

RecFile::~RecFile() {
    if (file_ >= 0) ::close(file_);
    if (workFile_ >= 0) {
        ::close(workFile_);
        ::unlink(kRecordingWorkFile);
    }
}

void RecFile::OpenWorkFile() {
    if (workFile_ < 0) workFile_ = ::open(kRecordingWorkFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool RecFile::OpenForRecording() {
    OpenWorkFile();
    if (file_ >= 0) ::close(file_);
    peekedType_ = 0;
    writeError_ = 0;
    wholeEnd_ = 0;
    file_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file_ < 0) {
        writeError_ = errno != 0 ? errno : EIO;
        return false;
    }
    if (!Write(std::make_unique<RecMainHeader>())) {
        // Not even the header fits (a full disk): no recording is left behind (only a
        // regular file is removed, never a device).
        struct stat info {};
        const bool regular = ::fstat(file_, &info) == 0 && S_ISREG(info.st_mode);
        ::close(file_);
        file_ = -1;
        if (regular) ::unlink(fileName_.c_str());
        return false;
    }
    return true;
}

void RecFile::OpenForPlayback() {
    OpenWorkFile();
    if (file_ >= 0) ::close(file_);
    peekedType_ = 0;
    file_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ < 0) return;
    uint8_t first = 0;
    if (ReadByte(file_, first) && first == kRecMainHeader) peekedType_ = kRecMainHeader;
}

void RecFile::PeekNextType() {
    peekedType_ = 0;
    uint8_t byte = 0;
    if (ReadByte(file_, byte)) peekedType_ = static_cast<int8_t>(byte);
}

std::unique_ptr<RecEntry> RecFile::ReadNext() {
    std::unique_ptr<RecEntry> entry = MakeEntry(peekedType_);
    if (!entry) return nullptr;
    if (!entry->Read(file_)) {
        // The file ends inside the entry: that is the end of the recording.
        peekedType_ = 0;
        return nullptr;
    }
    PeekNextType();
    return entry;
}

bool RecFile::Write(std::unique_ptr<RecEntry> entry) {
    if (!entry) return false;
    if (writeError_ != 0) return false;
    if (file_ < 0) {
        writeError_ = EBADF;
        return false;
    }
    // A frame or a header begins after the last whole frame.
    const int type = entry->TypeCode();
    if (type == kRecFrameHeader || type == kRecHeader || type == kRecMainHeader) {
        const off_t here = ::lseek(file_, 0, SEEK_CUR);
        if (here >= 0) wholeEnd_ = here;
    }
    errno = 0;
    if (entry->Write(file_)) return true;
    writeError_ = errno != 0 ? errno : EIO;
    // A partial entry or frame at the end would play as garbage: cut it off. Cutting frees
    // space, so it works on a full disk too.
    if (::ftruncate(file_, static_cast<off_t>(wholeEnd_)) == 0) ::lseek(file_, static_cast<off_t>(wholeEnd_), SEEK_SET);
    return false;
}
