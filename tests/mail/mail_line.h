// The mail tests' stage: the standard users loaded, C:\ as the home directory, and the
// in-memory line online, with the caller played from the virtual clock's idle hook.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "conversation/conversation.h"
#include "host/host.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "support/host_fixture.h"
#include "support/stdout_capture.h"

class MailLine : public HostRun {
  protected:
    void SetUp() override {
        HostRun::SetUp();
        writeFile("QUAYSIDE.CFG", configuration());
        ASSERT_EQ(allocateTables(), 0);
        StdoutCapture capture;
        ASSERT_EQ(readConfiguration(1), 0);
        capture.take();
        serial.modemPort = serialOpen(0x3F8, 0x0C);
        ASSERT_NE(serial.modemPort, nullptr);
        serialSetLine(serial.modemPort, 2400, 'N', 8, 1);
        modem->online = true;
        copyField(session.homeDir, "C:\\");
        session.currentUser = 1;  // Bob Smith
        startMs = clockMillis(now());
        idleSetHook([this] { modem->tick(elapsedMs()); });
    }
    virtual std::string configuration() { return standardConfig; }
    // Everything the host sent to the caller so far.
    std::string sent() {
        line->pump();
        return line->sent;
    }
};
