"""The frame every real-app script runs in (script.py): one start of the app (app.py), the evidence a
failure leaves (evidence.py), and the check that nothing the app started outlives it (leftovers.py)."""
