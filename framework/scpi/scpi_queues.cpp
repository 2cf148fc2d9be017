/*
 * Opens two System V message queues and carries SCPI messages over the command queue. The
 * constructor opens both, empties the command queue and records its capacity, which Send checks
 * before each message. A message travels as its type followed by header and content in one run of
 * bytes, so sender and receiver must share the ScpiQueueMsg layout. Failed sends and receives are
 * printed and reported through the return value.
 */
#include "framework/scpi/scpi_queues.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kContentOffset = offsetof(ScpiQueueMsg, content);
// msgsnd and msgrcv do not count the leading type, so sizes passed to them start at the header.
constexpr size_t kHeaderBytes = kContentOffset - offsetof(ScpiQueueMsg, header);

struct QueueTexts {
    const char* folder;
    const char* ftokFailed;
    const char* msggetFailed;
};

constexpr QueueTexts kWebQueue{"Data/Web", "ftok(Data/Web) WebScpi_Key err!!", "msgget WebScpi_qid err!"};
constexpr QueueTexts kCommandQueue{"Data/Scpi", "ftok(Data/Scpi)  Scpi_Key err!!", "msgget Scpi_qid err!"};

int OpenQueue(const std::filesystem::path& workDir, const QueueTexts& texts)
{
    const std::filesystem::path folder = workDir / texts.folder;
    std::error_code ignored;
    // ftok needs an existing folder. An error here can be ignored because ftok then fails and is
    // reported below.
    std::filesystem::create_directories(folder, ignored);
    const key_t key = ::ftok(folder.c_str(), 'S');
    if (key == -1) {
        std::puts(texts.ftokFailed);
        return -1;
    }
    // Without IPC_EXCL an existing queue is opened as it is, with any messages still in it.
    const int id = ::msgget(key, IPC_CREAT | 0600);
    if (id == -1)
        std::puts(texts.msggetFailed);
    return id;
}

void Drain(int queue)
{
    std::vector<uint8_t> buffer(sizeof(ScpiQueueMsg));
    // IPC_NOWAIT ends the loop once the queue is empty; MSG_NOERROR cuts an overlong message so
    // that it is removed instead of stopping the loop with an error.
    while (::msgrcv(queue, buffer.data(), kHeaderBytes + kScpiMaxBlockBytes, 0, IPC_NOWAIT | MSG_NOERROR) >= 0) {
    }
}

size_t QueueBytes(int queue)
{
    msqid_ds status{};
    // The 0 returned on failure makes Send refuse every message, since even an empty one carries a
    // header.
    if (queue < 0 || ::msgctl(queue, IPC_STAT, &status) != 0)
        return 0;
    return status.msg_qbytes;
}

long MessageSizeLimit()
{
    // IPC_INFO is a Linux call that fills a msginfo through the msqid_ds pointer. The limit serves
    // only the error text in Send.
    msginfo info{};
    if (::msgctl(0, IPC_INFO, reinterpret_cast<msqid_ds*>(&info)) < 0)
        return -1;
    return info.msgmax;
}

}  // namespace

ScpiMessageQueues::ScpiMessageQueues(const std::filesystem::path& workDir)
    : webQueue_(OpenQueue(workDir, kWebQueue)), commandQueue_(OpenQueue(workDir, kCommandQueue))
{
    // Messages left from before this start are thrown away, so old commands do not run now.
    if (commandQueue_ >= 0)
        Drain(commandQueue_);
    queueBytes_ = QueueBytes(commandQueue_);
    std::fflush(stdout);
}

bool ScpiMessageQueues::Send(long mtype, const ScpiMessageHeader& header, std::span<const uint8_t> content) const
{
    const size_t size = kHeaderBytes + content.size();
    if (commandQueue_ < 0 || content.size() > kScpiMaxBlockBytes) {
        std::printf("msgsnd Error !\nSCPI message of %zu bytes: no queue or too long\n", size);
        std::fflush(stdout);
        return false;
    }
    // msgsnd waits for room when the queue is full, and a message larger than the whole queue
    // would wait without end.
    if (size > queueBytes_) {
        std::printf("msgsnd Error !\nSCPI message of %zu bytes exceeds the queue's %zu bytes (kernel.msgmnb)\n", size,
                    queueBytes_);
        std::fflush(stdout);
        return false;
    }
    std::vector<uint8_t> buffer(kContentOffset + content.size());
    std::memcpy(buffer.data(), &mtype, sizeof(mtype));
    std::memcpy(buffer.data() + offsetof(ScpiQueueMsg, header), &header, sizeof(header));
    if (!content.empty())
        std::memcpy(buffer.data() + kContentOffset, content.data(), content.size());
    int result;
    do {
        // Blocks while the queue is full; a signal that interrupts the wait leads to another try.
        result = ::msgsnd(commandQueue_, buffer.data(), size, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, because the msgctl call inside MessageSizeLimit may change errno.
        const int error = errno;
        std::printf("msgsnd Error !\nSCPI message of %zu bytes: %s (kernel.msgmax is %ld)\n", size,
                    std::strerror(error), MessageSizeLimit());
        std::fflush(stdout);
        return false;
    }
    return true;
}

void ScpiMessageQueues::Remove() const
{
    for (const int queue : {webQueue_, commandQueue_}) {
        // Removing the command queue also wakes a Receive blocked on it, which then returns
        // QueueGone.
        if (queue >= 0)
            (void)::msgctl(queue, IPC_RMID, nullptr);
    }
}

ScpiReceiveResult ScpiMessageQueues::Receive(ScpiQueueMsg& message, size_t& contentBytes) const
{
    ssize_t received;
    do {
        // Type 0 takes the oldest message of whatever type.
        received = ::msgrcv(commandQueue_, &message, kHeaderBytes + kScpiMaxBlockBytes, 0, 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && errno == E2BIG) {
        // Only a foreign sender writes more than a block; left in the queue it would come back
        // on every receive.
        (void)::msgrcv(commandQueue_, &message, kHeaderBytes + kScpiMaxBlockBytes, 0, MSG_NOERROR);
        std::puts("SCPI message longer than a block; dropped");
        std::fflush(stdout);
        return ScpiReceiveResult::Failed;
    }
    if (received < 0) {
        // EIDRM means the queue was removed during the wait, EINVAL that the id is not valid, as
        // with the -1 of a queue that did not open. Other errors give Failed, after which the loop
        // receives again.
        const bool gone = errno == EIDRM || errno == EINVAL;
        std::puts("Recv Error!");
        std::fflush(stdout);
        return gone ? ScpiReceiveResult::QueueGone : ScpiReceiveResult::Failed;
    }
    // Without this check the subtraction below would wrap to a huge content size. A message of
    // exactly the header's size passes with 0 content bytes.
    if (static_cast<size_t>(received) < kHeaderBytes) {
        std::printf("SCPI message of %zd bytes has no header; dropped\n", received);
        std::fflush(stdout);
        return ScpiReceiveResult::Failed;
    }
    contentBytes = static_cast<size_t>(received) - kHeaderBytes;
    return ScpiReceiveResult::Message;
}
