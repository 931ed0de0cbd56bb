// What the browser tests share: Debian's chromium, headless through puppeteer-core (nothing
// downloaded), with a profile folder of the test's own; a program driven by command lines on its
// standard input (one answer line each); a free port on 127.0.0.1; and a temporary home.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = '/usr/bin/chromium';

// A folder of the test's own, with remove() for its end.
export function temporaryHome (prefix) {
    const path = mkdtempSync (join (tmpdir(), prefix));
    return { path, remove: () => rmSync (path, { recursive: true, force: true }) };
}

// extraArgs: more switches, such as '--host-resolver-rules=MAP name 127.0.0.1'.
export function launchChromium (profileFolder, extraArgs = []) {
    return puppeteer.launch ({
        executablePath: chromiumPath,
        headless: true,
        userDataDir: profileFolder,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', ...extraArgs],
    });
}

// A port the system gave and took back: free when asked.
export async function freePort() {
    const s = createServer();
    await new Promise ((r) => s.listen (0, '127.0.0.1', r));
    const p = s.address().port;
    await new Promise ((r) => s.close (r));
    return p;
}

// A program that reads one command a line and answers each with one line. send() resolves with
// the answer; quit() writes the quit command (or closes the input) and waits for the exit.
export function startLineProgram (program, env = {}, args = []) {
    const child = spawn (program, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface ({ input: child.stdout });
    const waiting = [];
    lines.on ('line', (line) => waiting.shift()?.(line));
    const exited = new Promise ((r) => child.once ('exit', r));
    return {
        child,
        send (command) {
            return new Promise ((resolve) => {
                waiting.push (resolve);
                child.stdin.write (command + '\n');
            });
        },
        async quit (command = 'quit') {
            if (child.exitCode === null && child.signalCode === null)
                child.stdin.end (command + '\n');
            await exited;
        },
    };
}

// The overlay host program with the temporary home as its home and configuration folder, started
// on a free port. Resolves with the program (startLineProgram's) and the port.
export async function startOverlayHost (program, homeFolder) {
    const host = startLineProgram (program, { HOME: homeFolder, XDG_CONFIG_HOME: join (homeFolder, 'config') });
    const answer = await host.send ('start ' + await freePort());
    if (! /^started \d+$/.test (answer)) {
        await host.quit();
        throw new Error ('the overlay host did not start: ' + answer);
    }
    return { host, port: Number (answer.split (' ')[1]) };
}
