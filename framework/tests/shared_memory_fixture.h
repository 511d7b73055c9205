#pragma once
// A block name of the test's own, removed afterwards, and the shm_peer program started on it.
#include "ostra/shared_memory.h"
#include "peer_process.h"
#include "test_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SharedMemoryTest : public ::testing::Test
{
protected:
    void TearDown() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    TestSupport::PeerProcess peer(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{arguments.front(), m_name};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        return TestSupport::PeerProcess(SHM_PEER_PATH, all);
    }

    const std::string m_name = TestSupport::uniqueBlockName("ostra_shm_test");
};
