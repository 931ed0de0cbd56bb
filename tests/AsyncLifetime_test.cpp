/*
 * Checks that AsyncLifetime keeps late callbacks away from an owner that has been destroyed. An
 * Owner shares its guard with the callbacks it hands out and marks it dead first thing in its
 * destructor; what the callbacks do is counted in a Record that outlives the owner. One test goes
 * through this order on a single thread, the other has four threads race the destructor in 200
 * rounds.
 */
#include "AsyncLifetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Record
{
    std::atomic<bool> ownerGone { false };
    std::atomic<int> ranAfterDeath { 0 };
    std::atomic<int> ran { 0 };
};

// An owner that hands its alive guard to callbacks, as the services do.
struct Owner
{
    explicit Owner (Record& r) : record (r) {}

    ~Owner()
    {
        // Must come before anything else is torn down, and must not return while a callback is
        // still inside runIfAlive; afterwards no new one may get in.
        lifetime->markDead();
        lifetime.reset();
        touched = -1; // plain field: a callback still running would race with this
        record.ownerGone = true;
    }

    std::function<bool()> makeCallback()
    {
        // The callback owns a share of the guard but just a raw pointer to the owner, so owner
        // members may be used solely inside runIfAlive. The record is captured separately for that
        // reason.
        return [guard = lifetime, this, &rec = record]
        {
            return guard->runIfAlive ([&]
            {
                if (rec.ownerGone)
                    ++rec.ranAfterDeath;
                ++touched;
                ++rec.ran;
            });
        };
    }

    Record& record;
    std::shared_ptr<AsyncLifetime> lifetime = AsyncLifetime::create();
    int touched = 0;
};
} // namespace

TEST (AsyncLifetime, LateCallbackSeesDeadGuardAndGuardOutlivesOwner)
{
    Record record;
    auto owner = std::make_unique<Owner> (record);
    std::weak_ptr<AsyncLifetime> weak = owner->lifetime;
    auto callback = owner->makeCallback();
    std::function<bool()> checkOnly = [guard = owner->lifetime] { return guard->isAlive(); };

    EXPECT_TRUE (checkOnly());
    EXPECT_TRUE (callback());
    EXPECT_EQ (record.ran, 1);

    owner.reset();
    EXPECT_FALSE (weak.expired()); // the callbacks still hold it
    EXPECT_FALSE (checkOnly());
    EXPECT_FALSE (callback());
    EXPECT_EQ (record.ran, 1);

    callback = nullptr;
    checkOnly = nullptr;
    EXPECT_TRUE (weak.expired());
}

TEST (AsyncLifetime, WorkersRacingTheDestructorNeverRunAfterIt)
{
    for (int round = 0; round < 200; ++round)
    {
        Record record;
        auto* owner = new Owner (record);
        std::atomic<int> started { 0 };
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back ([callback = owner->makeCallback(), &started]
            {
                ++started;
                while (callback())
                    std::this_thread::yield();
                // keep calling a little after the owner went away
                for (int i = 0; i < 50; ++i)
                    EXPECT_FALSE (callback());
            });

        // Waits until all four threads are running, so that the delete meets threads that are
        // really calling.
        while (started < 4)
            std::this_thread::yield();
        if (round % 2 == 0)
            std::this_thread::yield();
        delete owner;

        // The threads refer to started and to the record, so they must end before the round's
        // variables do.
        for (auto& t : workers)
            t.join();
        ASSERT_EQ (record.ranAfterDeath, 0) << "round " << round;
    }
}
