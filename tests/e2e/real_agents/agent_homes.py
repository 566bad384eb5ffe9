"""A person's home for the real agents, as after their first start, pointed at the stand-in model
server: the programs' own first-run questions answered, their folders trusted, a key signed in."""
import json
import os
import subprocess
import sys

# A key of the shape the programs accept; the stand-in takes any.
API_KEY = "sk-stand-in-0123456789abcdef"


def write_person_home(home, base_url, codex, environment, repos):
    """The person's home: a git identity, and both programs' first-run answers (Claude Code trusting
    the repositories, Codex signed in with the key)."""
    os.makedirs(home)
    with open(os.path.join(home, ".gitconfig"), "w") as config:
        config.write("[user]\n\tname = Real Test\n\temail = real@example.com\n")
    write_claude_home(home, repos)
    write_codex_home(home, base_url, codex, environment)


def write_claude_home(home, repos):
    """Claude Code's answers: onboarding done, the key in the environment approved (it remembers the
    key's last 20 characters), the offer to make auto mode the default seen, the repositories
    trusted (it asks per repository, for every worktree of it). Auto mode is left for accepting
    edits: its safety check runs on the provider's own server, which a stand-in is not, and the
    program then asks about every command."""
    with open(os.path.join(home, ".claude.json"), "w") as out:
        json.dump({"hasCompletedOnboarding": True, "hasSeenAutoDefaultNudge": True,
                   "customApiKeyResponses": {"approved": [API_KEY[-20:]], "rejected": []},
                   "projects": {repo: {"hasTrustDialogAccepted": True} for repo in repos}}, out)
    os.makedirs(os.path.join(home, ".claude"), exist_ok=True)
    with open(os.path.join(home, ".claude", "settings.json"), "w") as out:
        json.dump({"permissions": {"defaultMode": "acceptEdits"}}, out)


def write_codex_config(home, base_url):
    """Codex's own configuration with its provider at the stand-in and a model the stand-in's
    script answers for; not signed in."""
    os.makedirs(os.path.join(home, ".codex"), exist_ok=True)
    with open(os.path.join(home, ".codex", "config.toml"), "w") as out:
        out.write(f'model = "stand-in"\nopenai_base_url = {json.dumps(base_url + "/v1")}\n')


def write_codex_home(home, base_url, codex, environment):
    """Codex's configuration, and the key signed in through `codex login`, which reads it from its input."""
    write_codex_config(home, base_url)
    sign_in_codex(codex, environment)


def sign_in_codex(codex, environment):
    subprocess.run([codex, "login", "--with-api-key"], input=API_KEY, text=True, env=environment,
                   check=True, capture_output=True, timeout=60)


def agent_environment(base_url):
    """The programs' environment: the stand-in as Claude Code's provider, every other address
    through a proxy that does not answer (the programs reach nothing but the stand-in), and their
    update checks, telemetry and error reports off by their own variables."""
    dead_proxy = "http://127.0.0.1:9"
    return {"ANTHROPIC_BASE_URL": base_url, "ANTHROPIC_API_KEY": API_KEY,
            "HTTPS_PROXY": dead_proxy, "HTTP_PROXY": dead_proxy, "ALL_PROXY": dead_proxy,
            "https_proxy": dead_proxy, "http_proxy": dead_proxy, "all_proxy": dead_proxy,
            "NO_PROXY": "127.0.0.1,localhost", "no_proxy": "127.0.0.1,localhost",
            "DISABLE_AUTOUPDATER": "1", "DISABLE_TELEMETRY": "1", "DISABLE_ERROR_REPORTING": "1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"}


def agents_cache():
    """Where scripts/setup installs the pinned programs."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.environ.get("VARNOK_AGENTS_CACHE") or os.path.join(cache, "varnok-agents")


def pinned_programs(cache):
    """The folder holding each pinned program ("claude", "codex"), from the list scripts/setup installs."""
    folders = {}
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pinned-agents")) as pins:
        for line in pins:
            if line.strip() and not line.startswith("#"):
                program, package, version = line.split()
                folders[program] = os.path.join(cache, f"{package}@{version}", "node_modules", ".bin")
    return folders


def require_pinned_programs():
    """The pinned programs' folders; ends the test when scripts/setup has not installed them."""
    cache = agents_cache()
    programs = pinned_programs(cache)
    missing = [program for program, folder in programs.items() if not os.access(os.path.join(folder, program), os.X_OK)]
    if missing:
        sys.exit(f"the pinned {' and '.join(missing)} are not in {cache}: run scripts/setup")
    return programs
