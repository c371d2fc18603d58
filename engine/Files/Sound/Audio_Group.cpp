#include "Files/Sound/Audio_Group.h"

#include <optional>
#include <string>
#include <vector>

namespace {
struct TAudioGroupRecord
{
    std::optional<std::string> name;
    std::vector<int> sounds;
};
std::vector<TAudioGroupRecord>& AudioGroup_Table()
{
    static std::vector<TAudioGroupRecord> table;
    return table;
}
}  // namespace

void AudioGroup_Create(int n)
{
    AudioGroup_Table().assign(size_t(n > 0 ? n : 0), TAudioGroupRecord{});
}

void AudioGroup_SetName(int group, const char* name)
{
    if (group < 0 || group >= AudioGroup_Count()) return;
    auto& g = AudioGroup_Table()[size_t(group)];
    if (name) g.name = name;
    else g.name.reset();
}

int AudioGroup_Count()
{
    return int(AudioGroup_Table().size());
}

const char* AudioGroup_Name(int group)
{
    if (group < 0 || group >= AudioGroup_Count()) return nullptr;
    const auto& g = AudioGroup_Table()[size_t(group)];
    return g.name ? g.name->c_str() : nullptr;
}

// TODO(the audio-groups issue): groups other than the default are loaded from their files.
bool AudioGroup_IsLoaded(int group)
{
    return group == 0;
}

void AudioGroup_AddSound(int group, int sound)
{
    if (group < 0 || group >= AudioGroup_Count()) return;
    AudioGroup_Table()[size_t(group)].sounds.push_back(sound);
}

// TODO(the audio-groups issue): loading and unloading progress.
void AudioGroup_Tick() {}

void AudioGroup_FreeAll()
{
    AudioGroup_Table().clear();
}
