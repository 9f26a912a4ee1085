// Reads the built bundle's VST3 factory directly through the SDK interfaces,
// as the lowest layer of any VST3 host would.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <string>

using namespace Steinberg;

namespace
{
const std::string libraryPath = std::string (VELVET_BUNDLE_PATH) + "/Contents/x86_64-linux/" + VELVET_PLUGIN_NAME + ".so";

constexpr std::uint32_t fourCC (const char (&code)[5])
{
    return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
         | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
}

// On Linux the SDK stores each of the four words of a class id big-endian, in order.
std::array<std::uint32_t, 4> wordsOf (const TUID cid)
{
    std::array<std::uint32_t, 4> words {};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            words[(size_t) w] = (words[(size_t) w] << 8) | (std::uint8_t) cid[w * 4 + b];
    return words;
}

class Factory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        ASSERT_NE (moduleEntry, nullptr);
        ASSERT_TRUE (moduleEntry (handle));

        auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                EXPECT_TRUE (moduleExit());
            dlclose (handle);
        }
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (Factory, FactoryInfoNamesTheVendor)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Velmor");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (Factory, ComponentAndControllerClasses)
{
    ASSERT_EQ (factory->countClasses(), 2);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    struct Expected { const char* category; std::uint32_t word2; };
    const Expected expected[] = { { kVstAudioEffectClass, 0x9182FAEBu }, { kVstComponentControllerClass, 0x1234ABCDu } };

    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        SCOPED_TRACE (info.category);

        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, VELVET_PLUGIN_NAME);
        EXPECT_STREQ (info.vendor, "Velmor");
        EXPECT_STREQ (info.version, "1.0");
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);

        const auto words = wordsOf (info.cid);
        EXPECT_EQ (words[0], 0xABCDEF01u);
        EXPECT_EQ (words[1], expected[i].word2);
        EXPECT_EQ (words[2], fourCC ("Vlmo"));
        EXPECT_EQ (words[3], fourCC ("VlPr"));
    }

    factory2->release();
}

TEST_F (Factory, CreatesOnlyItsOwnClasses)
{
    PClassInfo componentInfo {};
    ASSERT_EQ (factory->getClassInfo (0, &componentInfo), kResultOk);

    FUnknown* instance = nullptr;
    ASSERT_EQ (factory->createInstance (componentInfo.cid, FUnknown_iid, reinterpret_cast<void**> (&instance)), kResultOk);
    ASSERT_NE (instance, nullptr);

    Vst::IComponent* component = nullptr;
    EXPECT_EQ (instance->queryInterface (Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
    if (component != nullptr)
        component->release();
    instance->release();

    TUID unknownId {};
    std::memcpy (unknownId, componentInfo.cid, sizeof (TUID));
    unknownId[15] ^= 0x5a;
    void* none = nullptr;
    EXPECT_NE (factory->createInstance (unknownId, FUnknown_iid, &none), kResultOk);
    EXPECT_EQ (none, nullptr);
}

TEST (FactoryExports, LibraryExportsTheLinuxModuleEntryPoints)
{
    void* handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, symbol), nullptr) << symbol;
    dlclose (handle);
}
