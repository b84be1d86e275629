// The tests' far end: a small Hayes modem and a scripted caller.
#include "support/scripted_modem.h"

void ScriptedModem::step(const std::string& waitFor, int64_t afterMs, const std::string& feed,
                         std::function<void()> action) {
    // A plain step's condition is that its waitFor text has appeared in what the caller received.
    steps.push_back(Step{waitFor, afterMs, feed, std::move(action), ""});
}

void ScriptedModem::afterCommand(const std::string& command, int64_t afterMs,
                                 const std::string& feed, std::function<void()> action) {
    // This step's condition is that the host has sent the given command; its waitFor is empty.
    Step next{"", afterMs, feed, std::move(action), command};
    steps.push_back(std::move(next));
}

void ScriptedModem::respond(const std::string& text) {
    // Results are framed in CR LF as a modem sends them, and an empty text sends nothing at all.
    if (!text.empty()) line->feed("\r\n" + text + "\r\n");
}

void ScriptedModem::commandLine(const std::string& typed) {
    // Like a real modem, anything before "AT" on the line is noise.
    size_t at = typed.find("AT");
    std::string command = at == std::string::npos ? typed : typed.substr(at);
    commands.push_back(command);
    // ATA answers with connectText and goes online only if that text contains CONNECT.
    if (command == "ATA") {
        respond(connectText);
        online = connected = connectText.find("CONNECT") != std::string::npos;
        return;
    }
    // A hang-up command clears the connection, then falls through to the usual reply.
    if (command == "ATH0" || command == "ATH") online = connected = false;
    // A one-shot series for a command is used up front-first before the fixed replies. An unknown
    // command gets OK.
    auto series = firstReplies.find(command);
    if (series != firstReplies.end() && !series->second.empty()) {
        respond(series->second.front());
        series->second.erase(series->second.begin());
        return;
    }
    auto reply = replies.find(command);
    respond(reply == replies.end() ? "OK" : reply->second);
}

void ScriptedModem::callerHangsUp() {
    // A hang-up while no call is connected sends nothing.
    if (!connected) return;
    online = connected = false;
    respond("NO CARRIER");
}

void ScriptedModem::hostSent(char byte, int64_t nowMs) {
    if (online) {
        callerReceived.push_back(byte);
        // The escape: a second of quiet, three plus signs, then a second of quiet.
        if (byte == '+' && (plusCount > 0 || nowMs - lastHostByteMs >= 1000)) {
            if (plusCount == 0) beforeEscapeMs = nowMs;
            ++plusCount;
        } else {
            plusCount = 0;
        }
        lastHostByteMs = nowMs;
        return;
    }
    lastHostByteMs = nowMs;
    // In command mode, characters collect until CR ends the command line, and LF is ignored.
    if (byte == '\r') {
        commandLine(commandBuffer);
        commandBuffer.clear();
    } else if (byte != '\n') {
        commandBuffer.push_back(byte);
    }
}

void ScriptedModem::runScript(int64_t nowMs) {
    // Steps run strictly in order. A step's condition is checked once, and the time it was met is
    // held in conditionMetAt (-1 means not yet). Several steps can fire in one tick when their
    // delays have passed.
    while (nextStep < steps.size()) {
        Step& current = steps[nextStep];
        if (conditionMetAt < 0) {
            if (!current.command.empty()) {
                // The search starts after the last command a step matched, so each sent command
                // satisfies at most one step.
                size_t i = commandsSeen;
                while (i < commands.size() && commands[i] != current.command)
                    ++i;
                if (i == commands.size()) return;
                commandsSeen = i + 1;
            }
            if (!current.waitFor.empty()) {
                // The search starts from matchedUpTo, so text that one step matched cannot satisfy
                // a later step.
                size_t found = callerReceived.find(current.waitFor, matchedUpTo);
                if (found == std::string::npos) return;
                matchedUpTo = found + current.waitFor.size();
            }
            conditionMetAt = nowMs;
        }
        if (nowMs - conditionMetAt < current.afterMs) return;
        if (!current.feed.empty()) line->feed(current.feed);
        if (current.action) current.action();
        conditionMetAt = -1;
        ++nextStep;
    }
}

void ScriptedModem::tick(int64_t nowMs) {
    // The first pump collects what the host queued before it is processed.
    line->pump();
    while (sentSeen < line->sent.size())
        hostSent(line->sent[sentSeen++], nowMs);
    // Example: pluses at 5000, 5010 and 5020 ms with nothing sent after them go back to command
    // mode on the tick at 6020 ms, and the modem answers OK.
    if (plusCount >= 3 && nowMs - lastHostByteMs >= 1000) {
        plusCount = 0;
        online = false;
        ++escapes;
        respond("OK");
    }
    // A fall of DTR while the line is started hangs up the call.
    if (wasDtr && !line->dtr && line->started) online = connected = false;  // DTR dropped
    wasDtr = line->dtr;
    runScript(nowMs);
    // A second pump delivers bytes that this tick's steps fed, within the same millisecond.
    line->pump();
    // When carrier reporting is off, the line shows unknown; otherwise it follows connected.
    if (!reportsCarrier) {
        line->carrierState = Carrier::unknown;
    } else {
        line->carrierState = connected ? Carrier::present : Carrier::absent;
    }
}
