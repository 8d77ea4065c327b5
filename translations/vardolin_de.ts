<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>log rows: %1</source>
        <translation>Zeilen im Protokoll: %1</translation>
    </message>
</context>
<context>
    <name>DataFile</name>
    <message>
        <source>Not a regular file: %1</source>
        <translation>Keine normale Datei: %1</translation>
    </message>
    <message>
        <source>Path not found: %1</source>
        <translation>Pfad nicht gefunden: %1</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Datei nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Access denied: %1</source>
        <translation>Zugriff verweigert: %1</translation>
    </message>
    <message>
        <source>Disk full: %1</source>
        <translation>Datenträger voll: %1</translation>
    </message>
    <message>
        <source>Is a folder: %1</source>
        <translation>Ist ein Ordner: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>%1 kann nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Access denied: %1 (the folder %2 takes no new file)</source>
        <translation>Zugriff verweigert: %1 (im Ordner %2 kann keine neue Datei angelegt werden)</translation>
    </message>
    <message>
        <source>The file was being written over in place and may now be incomplete: save it again.</source>
        <translation>Die Datei wurde an Ort und Stelle überschrieben und ist jetzt womöglich unvollständig: Speichern Sie sie erneut.</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; ist keine gültige ganze Zahl</translation>
    </message>
</context>
<context>
    <name>Listing</name>
    <message>
        <source>a message&apos;s index &quot;%1&quot; is no number</source>
        <translation>der Index &quot;%1&quot; einer Nachricht ist keine Zahl</translation>
    </message>
    <message>
        <source>message %1 was listed after message %2</source>
        <translation>Nachricht %1 wurde nach Nachricht %2 aufgeführt</translation>
    </message>
    <message>
        <source>more than %1 messages were listed</source>
        <translation>es wurden mehr als %1 Nachrichten aufgeführt</translation>
    </message>
    <message>
        <source>message %1 said its text is %2 characters long</source>
        <translation>Nachricht %1 gab ihren Text als %2 Zeichen lang an</translation>
    </message>
    <message>
        <source>a line before the first message is neither a message nor the end of the list</source>
        <translation>eine Zeile vor der ersten Nachricht ist weder eine Nachricht noch das Ende der Liste</translation>
    </message>
    <message>
        <source>a line after message %1 is neither a message nor the end of the list</source>
        <translation>eine Zeile nach Nachricht %1 ist weder eine Nachricht noch das Ende der Liste</translation>
    </message>
    <message>
        <source>the text of message %1 is longer than the unit said</source>
        <translation>der Text von Nachricht %1 ist länger, als das Gerät angab</translation>
    </message>
    <message>
        <source>The SIM&apos;s message list looked wrong (%1): nothing was taken from it.</source>
        <translation>Die Nachrichtenliste der SIM sah fehlerhaft aus (%1): Nichts daraus wurde übernommen.</translation>
    </message>
</context>
<context>
    <name>Port</name>
    <message>
        <source>No serial port found. Connect the unit&apos;s USB serial adapter or start kestrune-sim, then start Vardolin again.</source>
        <translation>Keine serielle Schnittstelle gefunden. Schließen Sie den USB-Seriell-Adapter des Geräts an oder starten Sie kestrune-sim, und starten Sie Vardolin dann erneut.</translation>
    </message>
    <message>
        <source>No serial port was chosen.</source>
        <translation>Es wurde keine serielle Schnittstelle gewählt.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such port.</source>
        <translation>%1 kann nicht geöffnet werden: Diese Schnittstelle gibt es nicht.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. The simulator that published it has stopped.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: Das Gerät ist weg. Der Simulator, der es bereitstellte, wurde beendet.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. Check that the USB serial adapter is plugged in.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: Das Gerät ist weg. Prüfen Sie, ob der USB-Seriell-Adapter eingesteckt ist.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the simulator stopped. Vardolin reconnects by itself when %3 is published again.</source>
        <translation>Die Verbindung zu %1 (%2) ist abgebrochen: Der Simulator wurde beendet. Vardolin verbindet sich von selbst wieder, sobald %3 erneut bereitgestellt wird.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the device was unplugged or switched off. Vardolin reconnects by itself when %3 is back.</source>
        <translation>Die Verbindung zu %1 (%2) ist abgebrochen: Das Gerät wurde abgezogen oder ausgeschaltet. Vardolin verbindet sich von selbst wieder, sobald %3 wieder da ist.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost. This device has no name that tells it apart from another device that may take its place, so Vardolin does not reconnect by itself: close Vardolin and start it again to choose the port.</source>
        <translation>Die Verbindung zu %1 (%2) ist abgebrochen. Dieses Gerät hat keinen Namen, der es von einem anderen Gerät an seiner Stelle unterscheidet, daher verbindet sich Vardolin nicht von selbst wieder: Schließen Sie Vardolin und starten Sie es erneut, um die Schnittstelle zu wählen.</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the port is busy. Another program (a terminal program or a modem manager) holds it; close that program and try again.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: Die Schnittstelle ist belegt. Ein anderes Programm (ein Terminalprogramm oder ein Modem-Manager) hält sie; schließen Sie dieses Programm und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): permission denied.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: Zugriff verweigert.</translation>
    </message>
    <message>
        <source>Check the device&apos;s owner, group and mode with &quot;ls -l %2&quot;: a udev rule or another program may have changed them.</source>
        <translation>Prüfen Sie Eigentümer, Gruppe und Rechte des Geräts mit &quot;ls -l %2&quot;: Eine udev-Regel oder ein anderes Programm kann sie geändert haben.</translation>
    </message>
    <message>
        <source>Your user was added to the device&apos;s group %1, but this login session started before that: log out and in again.</source>
        <translation>Ihr Benutzer wurde der Gruppe %1 des Geräts hinzugefügt, aber diese Sitzung begann vorher: Melden Sie sich ab und wieder an.</translation>
    </message>
    <message>
        <source>The device belongs to the group %1. Add your user to it once with &quot;sudo usermod -aG %1 $USER&quot;, then log out and in again.</source>
        <translation>Das Gerät gehört der Gruppe %1. Fügen Sie Ihren Benutzer einmalig mit &quot;sudo usermod -aG %1 $USER&quot; hinzu und melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <source>Your user already has the device&apos;s group, so something else refuses the access.</source>
        <translation>Ihr Benutzer hat die Gruppe des Geräts bereits, also verweigert etwas anderes den Zugriff.</translation>
    </message>
    <message>
        <source>A security module (AppArmor, SELinux) may also block it.</source>
        <translation>Auch ein Sicherheitsmodul (AppArmor, SELinux) kann ihn sperren.</translation>
    </message>
    <message>
        <source>The device belongs to root alone, so no group of yours opens it.</source>
        <translation>Das Gerät gehört allein root, daher öffnet es keine Ihrer Gruppen.</translation>
    </message>
    <message>
        <source>The device&apos;s group may not read and write it.</source>
        <translation>Die Gruppe des Geräts darf es weder lesen noch schreiben.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: %3.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device changed while it was being opened. Try again.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: Das Gerät hat sich beim Öffnen geändert. Versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>the window was closed</source>
        <translation>das Fenster wurde geschlossen</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>durch %1 abgebrochen</translation>
    </message>
    <message>
        <source>purging the SIM phonebook</source>
        <translation>Telefonbuch der SIM wird geleert</translation>
    </message>
    <message>
        <source>deleting entry %1</source>
        <translation>Eintrag %1 wird gelöscht</translation>
    </message>
    <message>
        <source>reading the phonebook back</source>
        <translation>Telefonbuch wird zurückgelesen</translation>
    </message>
    <message>
        <source>writing %1</source>
        <translation>%1 wird geschrieben</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>%1, %2 and %3</source>
        <translation>%1, %2 und %3</translation>
    </message>
    <message>
        <source>%1, %2 and %3 more</source>
        <translation>%1, %2 und %3 weitere</translation>
    </message>
    <message>
        <source>%1: deleted</source>
        <translation>%1: gelöscht</translation>
    </message>
    <message>
        <source>%1: written and read back (%2)</source>
        <translation>%1: geschrieben und zurückgelesen (%2)</translation>
    </message>
    <message>
        <source>%1: empty, nothing written</source>
        <translation>%1: leer, nichts geschrieben</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;; not verified</source>
        <translation>%1: gesendet, das Gerät antwortete &quot;OK&quot;; nicht geprüft</translation>
    </message>
    <message>
        <source>%1: sent, and refused by the unit: %2</source>
        <translation>%1: gesendet, vom Gerät abgelehnt: %2</translation>
    </message>
    <message>
        <source>%1: sent, and the unit never answered</source>
        <translation>%1: gesendet, das Gerät hat nie geantwortet</translation>
    </message>
    <message>
        <source>%1: not sent: %2</source>
        <translation>%1: nicht gesendet: %2</translation>
    </message>
    <message>
        <source>%1: the SIM holds %2 instead of %3</source>
        <translation>%1: auf der SIM steht %2 statt %3</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;, but it is not on the SIM</source>
        <translation>%1: gesendet, das Gerät antwortete &quot;OK&quot;, aber es steht nicht auf der SIM</translation>
    </message>
    <message>
        <source>%1: the field is empty, but the SIM holds %2</source>
        <translation>%1: das Feld ist leer, aber auf der SIM steht %2</translation>
    </message>
    <message>
        <source>no answer from the unit</source>
        <translation>keine Antwort vom Gerät</translation>
    </message>
    <message>
        <source>%1: still on the SIM (the unit answered %2)</source>
        <translation>%1: noch auf der SIM (das Gerät antwortete %2)</translation>
    </message>
    <message>
        <source>%1: still on the SIM</source>
        <translation>%1: noch auf der SIM</translation>
    </message>
    <message>
        <source>%1: stored at another index: %2</source>
        <translation>%1: unter einem anderen Index gespeichert: %2</translation>
    </message>
    <message>
        <source>%1: not reached, nothing sent</source>
        <translation>%1: nicht erreicht, nichts gesendet</translation>
    </message>
    <message>
        <source>%1: deleted, and not written again: it is not on the SIM</source>
        <translation>%1: gelöscht und nicht wieder geschrieben: es steht nicht auf der SIM</translation>
    </message>
    <message>
        <source>%1: erased by the purge, and not written again: it is not on the SIM</source>
        <translation>%1: beim Leeren gelöscht und nicht wieder geschrieben: es steht nicht auf der SIM</translation>
    </message>
    <message>
        <source>Nothing was written: the unit did not purge its phonebook.</source>
        <translation>Nichts wurde geschrieben: Das Gerät hat sein Telefonbuch nicht geleert.</translation>
    </message>
    <message>
        <source>%1 is still on the SIM.</source>
        <translation>%1 steht noch auf der SIM.</translation>
    </message>
    <message>
        <source>%1 are still on the SIM.</source>
        <translation>%1 stehen noch auf der SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM.</source>
        <translation>%1 steht nicht auf der SIM.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM.</source>
        <translation>%1 stehen nicht auf der SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM as the window shows it.</source>
        <translation>%1 steht nicht so auf der SIM, wie das Fenster es zeigt.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM as the window shows them.</source>
        <translation>%1 stehen nicht so auf der SIM, wie das Fenster sie zeigt.</translation>
    </message>
    <message>
        <source>The unit did not let the result be checked.</source>
        <translation>Das Gerät ließ das Ergebnis nicht prüfen.</translation>
    </message>
    <message>
        <source>The sequence was interrupted.</source>
        <translation>Der Ablauf wurde unterbrochen.</translation>
    </message>
    <message>
        <source>The unit did not do all that was asked.</source>
        <translation>Das Gerät hat nicht alles Verlangte getan.</translation>
    </message>
    <message>
        <source>interrupted at step %1 of %2 (%3): %4</source>
        <translation>unterbrochen bei Schritt %1 von %2 (%3): %4</translation>
    </message>
    <message>
        <source>the unit refused to purge its phonebook (%1): nothing was written; the SIM phonebook is as it was</source>
        <translation>das Gerät lehnte das Leeren seines Telefonbuchs ab (%1): nichts wurde geschrieben; das Telefonbuch der SIM ist unverändert</translation>
    </message>
    <message>
        <source>the unit did not answer the purge of its phonebook: nothing was written; %1 shows what the SIM holds</source>
        <translation>das Gerät antwortete nicht auf das Leeren seines Telefonbuchs: nichts wurde geschrieben; %1 zeigt, was auf der SIM steht</translation>
    </message>
    <message>
        <source>the unit never answered</source>
        <translation>das Gerät hat nie geantwortet</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 was not written; its message is as it was</source>
        <translation>die Nachricht von %1 konnte nicht gelöscht werden (%2): %1 wurde nicht geschrieben; ihre Nachricht ist unverändert</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 to %3 were not written; their messages are as they were</source>
        <translation>die Nachricht von %1 konnte nicht gelöscht werden (%2): %1 bis %3 wurden nicht geschrieben; ihre Nachrichten sind unverändert</translation>
    </message>
    <message>
        <source>%1 was not written, so that it is not stored at another slot&apos;s index</source>
        <translation>%1 wurde nicht geschrieben, damit es nicht unter dem Index eines anderen Platzes gespeichert wird</translation>
    </message>
    <message>
        <source>%1 to %2 were not written, so that none is stored at another slot&apos;s index</source>
        <translation>%1 bis %2 wurden nicht geschrieben, damit keiner unter dem Index eines anderen Platzes gespeichert wird</translation>
    </message>
    <message>
        <source>the unit refused the read-back (%1): nothing could be checked</source>
        <translation>das Gerät lehnte das Zurücklesen ab (%1): nichts konnte geprüft werden</translation>
    </message>
    <message>
        <source>the unit did not answer the read-back: nothing could be checked</source>
        <translation>das Gerät antwortete nicht auf das Zurücklesen: nichts konnte geprüft werden</translation>
    </message>
    <message>
        <source>the message list read back looked wrong (%1): nothing could be checked</source>
        <translation>die zurückgelesene Nachrichtenliste sah fehlerhaft aus (%1): nichts konnte geprüft werden</translation>
    </message>
    <message>
        <source>%1: all %2 entries read back as written.</source>
        <translation>%1: alle %2 Einträge wie geschrieben zurückgelesen.</translation>
    </message>
    <message>
        <source>%1: the entry is gone from the SIM.</source>
        <translation>%1: Der Eintrag ist von der SIM entfernt.</translation>
    </message>
    <message>
        <source>%1: all %2 messages read back as written.</source>
        <translation>%1: alle %2 Nachrichten wie geschrieben zurückgelesen.</translation>
    </message>
    <message>
        <source>%1: messages 1 to 6 deleted.</source>
        <translation>%1: Nachrichten 1 bis 6 gelöscht.</translation>
    </message>
    <message>
        <source>%1: %2 See the report.</source>
        <translation>%1: %2 Siehe Bericht.</translation>
    </message>
    <message>
        <source>%1 means: %2.</source>
        <translation>%1 bedeutet: %2.</translation>
    </message>
    <message>
        <source>Check the SIM card in the unit: it must be in place, and need no PIN.</source>
        <translation>Prüfen Sie die SIM-Karte im Gerät: Sie muss eingesetzt sein und darf keine PIN verlangen.</translation>
    </message>
    <message>
        <source>The SIM&apos;s memory is full: delete what is not needed, then try again.</source>
        <translation>Der Speicher der SIM ist voll: Löschen Sie, was nicht gebraucht wird, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The unit did not answer every command: check the cable and the unit&apos;s power.</source>
        <translation>Das Gerät hat nicht auf jeden Befehl geantwortet: Prüfen Sie das Kabel und die Stromversorgung des Geräts.</translation>
    </message>
    <message>
        <source>Press %1 again; if the same happens again, note this report for the service.</source>
        <translation>Drücken Sie erneut %1; geschieht dasselbe wieder, notieren Sie diesen Bericht für den Service.</translation>
    </message>
    <message>
        <source>emptying the SIM phonebook</source>
        <translation>Telefonbuch der SIM wird geleert</translation>
    </message>
    <message>
        <source>checking what the SIM holds</source>
        <translation>Inhalt der SIM wird geprüft</translation>
    </message>
    <message>
        <source>deleting the entry</source>
        <translation>Eintrag wird gelöscht</translation>
    </message>
    <message>
        <source>deleting the message of %1</source>
        <translation>Nachricht von %1 wird gelöscht</translation>
    </message>
    <message>
        <source>%1: step %2 of %3, %4</source>
        <translation>%1: Schritt %2 von %3, %4</translation>
    </message>
    <message>
        <source>; waiting %1 s for the unit to answer</source>
        <translation>; seit %1 s wird auf die Antwort des Geräts gewartet</translation>
    </message>
    <message>
        <source>%1: no port is open.</source>
        <translation>%1: Keine Schnittstelle ist geöffnet.</translation>
    </message>
    <message>
        <source>%1: the unit has not answered yet; try again in a moment.</source>
        <translation>%1: Das Gerät hat noch nicht geantwortet; versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>%1: another sequence is still running; wait for its end.</source>
        <translation>%1: Ein anderer Ablauf läuft noch; warten Sie sein Ende ab.</translation>
    </message>
    <message>
        <source>%1: the unit is still sending what it was asked; wait for its end.</source>
        <translation>%1: Das Gerät sendet noch, was verlangt wurde; warten Sie das Ende ab.</translation>
    </message>
    <message>
        <source>%1: choose the entry to delete in the list first.</source>
        <translation>%1: Wählen Sie zuerst den zu löschenden Eintrag in der Liste.</translation>
    </message>
    <message>
        <source>%1: that line of the list names no entry of the SIM.</source>
        <translation>%1: Diese Zeile der Liste bezeichnet keinen Eintrag der SIM.</translation>
    </message>
    <message>
        <source>reading the messages back</source>
        <translation>Nachrichten werden zurückgelesen</translation>
    </message>
    <message>
        <source>deleting message %1</source>
        <translation>Nachricht %1 wird gelöscht</translation>
    </message>
    <message>
        <source>checking what is left</source>
        <translation>Rest wird geprüft</translation>
    </message>
    <message>
        <source>writing slot %1</source>
        <translation>Platz %1 wird geschrieben</translation>
    </message>
    <message>
        <source>the connection to the unit was lost</source>
        <translation>die Verbindung zum Gerät ist abgebrochen</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The settings file was left as it is: the window&apos;s place was not saved.</source>
        <translation>Die Einstellungsdatei blieb unverändert: Die Position des Fensters wurde nicht gespeichert.</translation>
    </message>
</context>
<context>
    <name>UnitError</name>
    <message>
        <source>phone failure</source>
        <translation>Telefonfehler</translation>
    </message>
    <message>
        <source>no connection to phone</source>
        <translation>keine Verbindung zum Telefon</translation>
    </message>
    <message>
        <source>phone adaptor link reserved</source>
        <translation>Verbindung zum Telefonadapter reserviert</translation>
    </message>
    <message>
        <source>operation not allowed</source>
        <translation>Vorgang nicht erlaubt</translation>
    </message>
    <message>
        <source>operation not supported</source>
        <translation>Vorgang nicht unterstützt</translation>
    </message>
    <message>
        <source>PH-SIM PIN required</source>
        <translation>PH-SIM-PIN erforderlich</translation>
    </message>
    <message>
        <source>SIM not inserted</source>
        <translation>keine SIM eingelegt</translation>
    </message>
    <message>
        <source>SIM PIN required</source>
        <translation>SIM-PIN erforderlich</translation>
    </message>
    <message>
        <source>SIM PUK required</source>
        <translation>SIM-PUK erforderlich</translation>
    </message>
    <message>
        <source>SIM failure</source>
        <translation>SIM-Fehler</translation>
    </message>
    <message>
        <source>SIM busy</source>
        <translation>SIM beschäftigt</translation>
    </message>
    <message>
        <source>SIM wrong</source>
        <translation>falsche SIM</translation>
    </message>
    <message>
        <source>incorrect password</source>
        <translation>falsches Passwort</translation>
    </message>
    <message>
        <source>SIM PIN2 required</source>
        <translation>SIM-PIN2 erforderlich</translation>
    </message>
    <message>
        <source>SIM PUK2 required</source>
        <translation>SIM-PUK2 erforderlich</translation>
    </message>
    <message>
        <source>memory full</source>
        <translation>Speicher voll</translation>
    </message>
    <message>
        <source>invalid index</source>
        <translation>ungültiger Index</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>memory failure</source>
        <translation>Speicherfehler</translation>
    </message>
    <message>
        <source>text string too long</source>
        <translation>Text zu lang</translation>
    </message>
    <message>
        <source>invalid characters in text string</source>
        <translation>ungültige Zeichen im Text</translation>
    </message>
    <message>
        <source>dial string too long</source>
        <translation>Rufnummer zu lang</translation>
    </message>
    <message>
        <source>invalid characters in dial string</source>
        <translation>ungültige Zeichen in der Rufnummer</translation>
    </message>
    <message>
        <source>no network service</source>
        <translation>kein Netzdienst</translation>
    </message>
    <message>
        <source>network timeout</source>
        <translation>Zeitüberschreitung im Netz</translation>
    </message>
    <message>
        <source>network not allowed, emergency calls only</source>
        <translation>Netz nicht erlaubt, nur Notrufe</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>mobile equipment failure</source>
        <translation>Fehler des Mobilgeräts</translation>
    </message>
    <message>
        <source>message service of the mobile equipment reserved</source>
        <translation>Nachrichtendienst des Mobilgeräts reserviert</translation>
    </message>
    <message>
        <source>invalid PDU mode parameter</source>
        <translation>ungültiger Parameter im PDU-Modus</translation>
    </message>
    <message>
        <source>invalid text mode parameter</source>
        <translation>ungültiger Parameter im Textmodus</translation>
    </message>
    <message>
        <source>invalid memory index</source>
        <translation>ungültiger Speicherindex</translation>
    </message>
    <message>
        <source>SMS centre address unknown</source>
        <translation>Adresse der SMS-Zentrale unbekannt</translation>
    </message>
    <message>
        <source>no acknowledgement expected</source>
        <translation>keine Bestätigung erwartet</translation>
    </message>
</context>
<context>
    <name>vardolin::MonitorView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Find…</source>
        <translation>&amp;Suchen…</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>&amp;Save log as…</source>
        <translation>Protokoll s&amp;peichern unter…</translation>
    </message>
    <message>
        <source>Show &amp;times</source>
        <translation>&amp;Zeiten anzeigen</translation>
    </message>
    <message>
        <source>Show sent co&amp;mmands</source>
        <translation>Gesendete &amp;Befehle anzeigen</translation>
    </message>
    <message>
        <source>received: %1</source>
        <translation>empfangen: %1</translation>
    </message>
    <message>
        <source>sent: %1</source>
        <translation>gesendet: %1</translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>Hinweis: %1</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>Find &amp;previous</source>
        <translation>&amp;Rückwärts suchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Suchen nach:</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Save log as</source>
        <translation>Protokoll speichern unter</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>vardolin::PortChooser</name>
    <message>
        <source>Select Port</source>
        <translation>Schnittstelle wählen</translation>
    </message>
    <message>
        <source>The configured serial port is not valid.</source>
        <translation>Die eingestellte serielle Schnittstelle ist ungültig.</translation>
    </message>
    <message>
        <source>Please choose another port.</source>
        <translation>Bitte wählen Sie eine andere Schnittstelle.</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Serielle Schnittstelle</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>vardolin::ReportDialog</name>
    <message>
        <source>What to do:</source>
        <translation>Was zu tun ist:</translation>
    </message>
</context>
<context>
    <name>vardolin::TForm1</name>
    <message>
        <source>The unit sends no signal lines: check Moni to have it asked.</source>
        <translation>Das Gerät sendet keine Signalzeilen: Setzen Sie das Häkchen bei Moni, damit es abgefragt wird.</translation>
    </message>
    <message>
        <source>Load: wait for the sequence to end, then load the data file.</source>
        <translation>Laden: Warten Sie das Ende des Ablaufs ab und laden Sie dann die Datendatei.</translation>
    </message>
    <message>
        <source>Synchro bar</source>
        <translation>Synchronbalken</translation>
    </message>
    <message>
        <source>Serial activity</source>
        <translation>Aktivität der seriellen Leitung</translation>
    </message>
    <message>
        <source>Ask the unit for its signal quality</source>
        <translation>Gerät nach der Signalqualität fragen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Phonebook entries</source>
        <translation>Telefonbucheinträge</translation>
    </message>
    <message>
        <source>Picture of a SIM card</source>
        <translation>Bild einer SIM-Karte</translation>
    </message>
    <message>
        <source>Picture of a handset</source>
        <translation>Bild eines Telefons</translation>
    </message>
    <message>
        <source>%1 has not ended.</source>
        <translation>%1 ist noch nicht beendet.</translation>
    </message>
    <message>
        <source>%1

Closed now, the unit may be left half written: what was sent is on the SIM, what was not is not, and nothing is checked.</source>
        <translation>%1

Wird jetzt geschlossen, bleibt das Gerät womöglich halb beschrieben: Was gesendet wurde, steht auf der SIM, was nicht, das nicht, und nichts wird geprüft.</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Trotzdem schließen</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Warten</translation>
    </message>
</context>
</TS>
