@echo off
rem Starts parallax.exe in its own folder, where it finds its media, from
rem wherever this file is called.
cd /d "%~dp0"
start "" parallax.exe
