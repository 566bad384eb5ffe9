"""The parts of the fake agent program (fake_agent.py)."""
