// The shared instance list over arbitrary mapping bytes and sizes. Another program may have
// made the mapping with any size and left any bytes in it; then the setup and copies of the
// product join, leave, count and list, or are killed. Every access stays inside the mapping
// (its bytes are a buffer of exactly its size) and inside the 1000 slots: the bytes after the
// list region never change, and the list region changes exactly as the list's rules say.
//
// Input: a byte choosing the allocation granularity, three bytes of mapping size (0: no
// mapping before the setup starts), a byte counting the operations, five bytes for each
// (kind, then a 32-bit process id), and the mapping's bytes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "instances/instance_manager.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace {

const std::string kMapping = std::string(instances::COXInstanceManager::kMappingPrefix) +
                             instances::COXInstanceManager::kInstanceName;
constexpr std::uint32_t kGranularities[] = {65536, 4096, 1024, 8, 1, 0, 3, 4008, 4009, 65537};
constexpr std::size_t kRegion = sizeof(instances::SharedInstanceList);

std::uint32_t Word(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The list as its rules say it must read, over the region's bytes.
struct Model {
    std::vector<unsigned char> region; // the first kRegion bytes of the mapping
    instances::SharedInstanceList& List() {
        return *reinterpret_cast<instances::SharedInstanceList*>(region.data());
    }
    bool Readable() { return List().count >= 0 && List().count <= instances::kMaxInstances; }

    void Initialise() {
        std::fill(region.begin(), region.end(), 0);
        List().marker = 1;
    }
    // The posts a successful add makes; -1 when nothing is added.
    int Add(std::uint32_t id) {
        auto& list = List();
        if (!Readable() || list.count >= instances::kMaxInstances)
            return -1;
        list.processIds[list.count] = id;
        return list.count++;
    }
    // The posts a successful removal makes; -1 when nothing is removed.
    int Remove(std::uint32_t id) {
        auto& list = List();
        if (!Readable())
            return -1;
        int found = 0;
        while (found < list.count && list.processIds[found] != id)
            ++found;
        if (found == list.count)
            return -1;
        for (int i = found; i + 1 < list.count; ++i)
            list.processIds[i] = list.processIds[i + 1];
        list.processIds[--list.count] = 0;
        return list.count;
    }
};

class Run {
  public:
    Run(std::uint32_t granularity, std::uint32_t size, const std::string& bytes)
        : processes_(machine_.Processes()), setup_(processes_.current) {
        processes_.allocationGranularity = granularity;
        if (size > 0) {
            // Another program made the mapping and keeps it open all along.
            const std::uint32_t maker = processes_.Start();
            sim::ProcessTable::As as(processes_, maker);
            long error = 0;
            platform::CreatePagingFileMapping(0x08000004, size, kMapping, &error);
            auto& mapped = processes_.Mapping(kMapping)->bytes;
            std::memcpy(mapped.data(), bytes.data(), std::min<std::size_t>(bytes.size(), size));
            Take(mapped);
        }
        setupManager_ = Join(setup_);
    }

    void Step(std::uint8_t kind, std::uint32_t id) {
        const std::size_t postsBefore = processes_.posted.size();
        int posts = -1;
        switch (kind % 9) {
        case 0:
            Touch(SetupMember());
            fuzz::Require(setupManager_->GetInstanceCount() ==
                              (Reachable() && model_.Readable() ? model_.List().count : 0),
                          "the count read");
            break;
        case 1: {
            Touch(SetupMember());
            std::vector<std::uint32_t> ids = {7};
            const bool readable = Reachable() && model_.Readable();
            fuzz::Require(setupManager_->GetInstanceList(ids) == readable,
                          "whether the list was read");
            auto& list = model_.List();
            fuzz::Require(ids == (readable ? std::vector<std::uint32_t>(
                                                 list.processIds, list.processIds + list.count)
                                           : std::vector<std::uint32_t>{7}),
                          "the ids listed, or the array left alone");
            break;
        }
        case 2:
            Touch(SetupMember());
            posts = Reachable() ? model_.Add(id) : -1;
            fuzz::Require(setupManager_->AddInstance(id) == (posts >= 0), "an add");
            break;
        case 3:
            Touch(SetupMember());
            posts = Reachable() ? model_.Remove(id) : -1;
            fuzz::Require(setupManager_->RemoveInstance(id) == (posts >= 0), "a removal");
            break;
        case 4: { // a copy of the product starts and joins
            const std::uint32_t copy = processes_.Start();
            processes_.AddWindow(copy, "Pictorva 6");
            processes_.Keep(copy, Join(copy));
            copies_.push_back(copy);
            return;
        }
        case 5:   // a copy ends normally and leaves the list
        case 6: { // a copy is killed and stays listed
            if (copies_.empty())
                return;
            const auto which = copies_.begin() + id % copies_.size();
            const std::uint32_t copy = *which;
            copies_.erase(which);
            if (kind % 9 == 5) {
                Touch(copy);
                posts = Reachable() ? model_.Remove(copy) : -1;
                processes_.Exit(copy);
            } else {
                processes_.End(copy);
            }
            break;
        }
        case 7: // the setup's own object goes and is made again
            Touch(SetupMember());
            posts = Reachable() ? model_.Remove(setup_) : -1;
            setupManager_.reset();
            CheckPosts(postsBefore, posts);
            CheckMapping();
            ++setupGeneration_;
            setupManager_ = Join(setup_);
            return;
        case 8: // another process takes the list's mutex and keeps it
            if (!withheld_ && processes_.Mapping(kMapping) != nullptr) {
                const std::uint32_t withholder = processes_.Start();
                sim::ProcessTable::As as(processes_, withholder);
                const platform::KernelHandle mutex = platform::CreateNamedMutex(
                    std::string(instances::COXInstanceManager::kListMutexPrefix) +
                    instances::COXInstanceManager::kInstanceName);
                withheld_ = platform::WaitForObject(mutex, 0) == platform::kWaitObject0;
            }
            return;
        }
        CheckPosts(postsBefore, posts);
        CheckMapping();
        CheckWaits();
    }

  private:
    static std::uint32_t RoundUp(std::uint32_t size, std::uint32_t granularity) {
        return granularity == 0 || size % granularity == 0 ? size
                                                           : (size / granularity + 1) * granularity;
    }
    std::uint32_t ListRegion() const {
        return RoundUp(instances::COXInstanceManager::kListRegionSize,
                       processes_.allocationGranularity);
    }
    // Whether a view of the list region fits the mapping and its mutex can be had.
    bool Reachable() const {
        return mappingSize_ != 0 && ListRegion() <= mappingSize_ && !withheld_;
    }

    // A member about to work on the list: once the mutex is withheld, its first wait lasts the
    // bound and none follows.
    std::uint64_t SetupMember() const { return (std::uint64_t{1} << 32) + setupGeneration_; }
    void Touch(std::uint64_t member) {
        if (withheld_ && mappingSize_ != 0 && ListRegion() <= mappingSize_ &&
            waited_.insert(member).second)
            expectedWait_ += instances::COXInstanceManager::kListWait;
    }
    void CheckWaits() const {
        fuzz::Require(machine_.runs.millisecondsWaited == expectedWait_,
                      "each member waits for a withheld mutex once");
    }

    // The mapping's bytes as they now are: what every later change is measured against.
    void Take(const std::vector<unsigned char>& bytes) {
        mappingSize_ = bytes.size();
        const std::size_t head = std::min(kRegion, bytes.size());
        model_.region.assign(kRegion, 0);
        std::copy(bytes.begin(), bytes.begin() + head, model_.region.begin());
        tail_.assign(bytes.begin() + head, bytes.end());
    }

    // A member joins as process id; over no mapping it makes one of the rounded regions'
    // size and initialises it.
    std::unique_ptr<instances::COXInstanceManager> Join(std::uint32_t id) {
        if (withheld_) {
            // It waits at its start, then never again, and makes nothing.
            expectedWait_ += instances::COXInstanceManager::kListWait;
            waited_.insert(id == setup_ ? SetupMember() : id);
            const std::size_t postsBefore = processes_.posted.size();
            sim::ProcessTable::As as(processes_, id);
            auto manager = std::make_unique<instances::COXInstanceManager>();
            CheckPosts(postsBefore, -1);
            CheckMapping();
            CheckWaits();
            return manager;
        }
        if (mappingSize_ == 0) {
            const std::uint32_t size =
                ListRegion() + RoundUp(instances::COXInstanceManager::kAdditionalRegionSize,
                                       processes_.allocationGranularity);
            Take(std::vector<unsigned char>(size, 0));
            if (Reachable())
                model_.Initialise();
        }
        const int posts = Reachable() ? model_.Add(id) : -1;
        const std::size_t postsBefore = processes_.posted.size();
        sim::ProcessTable::As as(processes_, id);
        auto manager = std::make_unique<instances::COXInstanceManager>();
        CheckPosts(postsBefore, posts);
        CheckMapping();
        CheckWaits();
        return manager;
    }

    void CheckPosts(std::size_t before, int expected) const {
        fuzz::Require(processes_.posted.size() - before ==
                          static_cast<std::size_t>(expected < 0 ? 0 : expected),
                      "the notifications posted");
    }

    // The list region as its rules say, the rest of the mapping as it was; or no mapping once
    // its last member has gone.
    void CheckMapping() {
        const sim::SimMapping* mapping = processes_.Mapping(kMapping);
        if (mapping == nullptr) {
            mappingSize_ = 0;
            return;
        }
        fuzz::Require(mapping->bytes.size() == mappingSize_, "the mapping's size stands");
        const std::size_t head = std::min(kRegion, mapping->bytes.size());
        fuzz::Require(std::equal(mapping->bytes.begin(), mapping->bytes.begin() + head,
                                 model_.region.begin()),
                      "the list region as the rules say");
        fuzz::Require(std::equal(mapping->bytes.begin() + head, mapping->bytes.end(), tail_.begin(),
                                 tail_.end()),
                      "the bytes after the list region");
    }

    sim::Machine machine_;
    sim::ProcessTable& processes_;
    const std::uint32_t setup_;
    std::unique_ptr<instances::COXInstanceManager> setupManager_;
    std::vector<std::uint32_t> copies_;
    Model model_;
    std::vector<unsigned char> tail_;
    std::size_t mappingSize_ = 0;
    bool withheld_ = false;
    std::uint64_t setupGeneration_ = 0;
    std::set<std::uint64_t> waited_;
    std::uint64_t expectedWait_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    const std::uint32_t granularity = kGranularities[data[0] % std::size(kGranularities)];
    const std::uint32_t mappingSize = (data[1] | data[2] << 8 | data[3] << 16) % (1u << 18);
    const std::size_t operations = data[4] % 32;
    std::size_t pos = 5;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> steps;
    for (std::size_t i = 0; i < operations && pos + 5 <= size; ++i, pos += 5)
        steps.emplace_back(data[pos], Word(data + pos + 1));
    Run run(granularity, mappingSize, fuzz::Text(data + pos, size - pos));
    for (const auto& [kind, id] : steps)
        run.Step(kind, id);
    return 0;
}
